// The console's terminal back end in the ways that are Linux's own: signals and a crash,
// the terminal closed, job control, a terminal resized, no terminal at all. What the console
// does alike on both platforms is in console_e2e_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/console_check_fixture.h"

namespace {

class LinuxConsoleCheckTest : public ConsoleCheckTest {
  protected:
    std::string checkCommand() const { return shellQuote(toolPath(tool)) + " " + toolArguments; }
    // The terminal is back in the shell's mode: cooked, echoing, cursor shown, normal
    // screen; and the program is gone.
    void expectTerminalRestored(int programPid) {
        ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
        EXPECT_EQ(session->terminalLeftWrong(path("mode")), std::vector<std::string>{})
            << readFile(path("mode"));
        EXPECT_TRUE(processGone(programPid));
        session->releasePane();
        ASSERT_TRUE(session->waitForExit()) << session->text();
    }
};

// Keypad Enter gives 13 as the main Enter does, not the line feed of Ctrl+Enter (C-j). (Under
// Wine keypad Enter arrives as that line feed, so this stays a Linux test.)
TEST_F(LinuxConsoleCheckTest, KeypadEnterArrivesAsEnter) {
    startCheck();
    session->sendKeys({"KPEnter"});
    ASSERT_TRUE(session->waitForLine(10, "Key 1: 13 after none")) << session->text();
}

// F10 and Ctrl+C, alike on both platforms, are in console_e2e_test.cpp.
struct WayOut {
    const char* name;
    std::function<void(TmuxSession&, int pid)> leave;
    int status;
    bool quitHandler;
};

void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.name;
}

class SignalWaysOutTest : public LinuxConsoleCheckTest,
                          public ::testing::WithParamInterface<WayOut> {};

TEST_P(SignalWaysOutTest, LeaveTheTerminalAsItWas) {
    startCheck();
    int pid = session->programPid();
    GetParam().leave(*session, pid);
    expectTerminalRestored(pid);
    EXPECT_EQ(session->exitState().status, GetParam().status);
    EXPECT_EQ(quitHandlerRan(), GetParam().quitHandler);
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleCheck, SignalWaysOutTest,
    ::testing::Values(
        WayOut{"CtrlBackslash", [](TmuxSession& s, int) { s.sendKeys({"C-\\"}); }, 0, true},
        WayOut{"Terminate", [](TmuxSession&, int pid) { kill(pid, SIGTERM); }, 0, true},
        WayOut{"HangUpSignal", [](TmuxSession&, int pid) { kill(pid, SIGHUP); }, 0, true},
        WayOut{"Crash", [](TmuxSession& s, int) { s.sendKeys({"F12"}); }, 128 + SIGSEGV, false}),
    [](const ::testing::TestParamInfo<WayOut>& param) { return param.param.name; });

// Closing the terminal: the program gets the hang-up, ends through its quit handler and
// does not linger.
TEST_F(LinuxConsoleCheckTest, ClosedTerminalEndsTheProgram) {
    session = std::make_unique<TmuxSession>(checkCommand());
    ASSERT_TRUE(session->waitForText("Console check"));
    int pid = session->programPid();
    session->killSession();
    EXPECT_TRUE(session->waitUntil([&] { return processGone(pid); }));
    EXPECT_TRUE(quitHandlerRan());
}

TEST_F(LinuxConsoleCheckTest, CtrlZGivesTheShellItsTerminalAndFgRepaints) {
    session = std::make_unique<TmuxSession>("PS1='shell> ' sh -i");
    ASSERT_TRUE(session->waitForText("shell>"));
    session->sendText(checkCommand());
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForText("Console check"));
    session->sendKeys({"C-z"});
    ASSERT_TRUE(session->waitUntil([&] { return !session->cursor().alternateScreen; }));
    session->sendText(recordTerminalModes(path("mode")));
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitUntil([&] { return !readFile(path("mode")).empty(); }));
    EXPECT_EQ(missingCookedModes(readFile(path("mode"))), std::vector<std::string>{});
    EXPECT_TRUE(session->cursor().visible);

    session->sendText("fg");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitUntil([&] { return session->cursor().alternateScreen; }));
    ASSERT_TRUE(session->waitForText("║☺♥⌂░▒▓█π±é║")) << session->text();
    EXPECT_NE(session->text().find("Console check"), std::string::npos);
    session->sendKeys({"Up"});
    EXPECT_TRUE(session->waitForLine(10, "Key 1: 255,72 after none"));
    session->sendKeys({"F10"});
    ASSERT_TRUE(session->waitUntil([&] { return !session->cursor().alternateScreen; }));
    session->sendText("echo ended with $?");
    session->sendKeys({"Enter"});
    EXPECT_TRUE(session->waitForText("ended with 0"));
}

TEST_F(LinuxConsoleCheckTest, SmallTerminalShowsTheEnlargeRequestUntilItFits) {
    startCheck();
    session->resize(60, 20);
    ASSERT_TRUE(session->waitForText("Please enlarge the terminal to 80 x 25 (it is 60 x 20)"))
        << session->text();
    EXPECT_EQ(session->text().find("Console check"), std::string::npos);
    session->resize(80, 25);
    ASSERT_TRUE(session->waitForText("║☺♥⌂░▒▓█π±é║")) << session->text();
    EXPECT_EQ(session->text().find("enlarge"), std::string::npos);
    EXPECT_EQ(session->lines().at(24), std::string(79, '-') + "*");
}

TEST_F(LinuxConsoleCheckTest, WithoutTerminalSaysSoAndEnds) {
    std::string command =
        shellQuote(toolPath(tool)) + " </dev/null >/dev/null 2>" + shellQuote(path("errors.txt"));
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(path("errors.txt")), "console_check: standard input is not a terminal\n");
}

}  // namespace
