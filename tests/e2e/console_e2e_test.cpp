// The console's terminal back end in a real terminal: console_check runs in tmux and the
// tests type keys, read the pane and end the program every way it can end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"

namespace {

const std::string ConsoleCheck = CONSOLE_CHECK_PATH;
constexpr int BlueIndex = 4;      // the terminal's colour index of console blue (1)
constexpr int YellowIndex = 11;   // of console yellow (14)
constexpr int LightRedIndex = 9;  // of console light red (12)

class ConsoleCheckTest : public ::testing::Test {
  protected:
    void SetUp() override { directory = makeTestDirectory(); }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string path(const std::string& name) const { return directory + "/" + name; }
    std::string checkCommand() const {
        return shellQuote(ConsoleCheck) + " " + shellQuote(path("quit.txt"));
    }
    // console_check in a pane; after it ends, the pane's terminal mode goes to mode.txt.
    void start() {
        session =
            std::make_unique<TmuxSession>(checkCommand(), recordTerminalModes(path("mode.txt")));
        ASSERT_TRUE(session->waitForText("Console check")) << session->text();
    }
    // The terminal is back in the shell's mode: cooked, echoing, cursor shown, normal
    // screen; and the program is gone.
    void expectTerminalRestored(int programPid) {
        ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
        EXPECT_EQ(session->terminalLeftWrong(path("mode.txt")), std::vector<std::string>{})
            << readFile(path("mode.txt"));
        EXPECT_TRUE(processGone(programPid));
        session->releasePane();
        ASSERT_TRUE(session->waitForExit()) << session->text();
    }
    bool quitHandlerRan() const { return readFile(path("quit.txt")) == "quit handler ran\n"; }

    std::string directory;
    std::unique_ptr<TmuxSession> session;
};

struct TypedKey {
    std::vector<std::string> keyNames;  // tmux key names, or
    std::string text;                   // literal text
    std::vector<std::string> keyStrings;
};

TEST_F(ConsoleCheckTest, KeysArriveAsTheirKeyStrings) {
    start();
    // Keypad Enter gives 13 as the main Enter does, not the line feed of Ctrl+Enter (C-j);
    // the keypad's other keys give the characters on them.
    const TypedKey typed[] = {
        {{"Up"}, "", {"255,72"}},      {{"C-PageDown"}, "", {"255,118"}},
        {{"S-F3"}, "", {"255,86"}},    {{"F11"}, "", {"255,133"}},
        {{"BTab"}, "", {"255,15"}},    {{"M-a"}, "", {"255,30"}},
        {{"C-a"}, "", {"1"}},          {{"Escape"}, "", {"27"}},
        {{"C-Home"}, "", {"255,119"}}, {{"Enter"}, "", {"13"}},
        {{"BSpace"}, "", {"8"}},       {{}, "hi", {"104", "105"}},
        {{}, "\xc3\xa9", {"130"}},     {{"KPEnter"}, "", {"13"}},
        {{"C-j"}, "", {"10"}},         {{"KP5"}, "", {"53"}},
        {{"KP*"}, "", {"42"}},
    };
    int count = 0;
    std::string previous = "none";
    for (const TypedKey& key : typed) {
        if (key.keyNames.empty())
            session->sendText(key.text);
        else
            session->sendKeys(key.keyNames);
        count += static_cast<int>(key.keyStrings.size());
        std::string last = key.keyStrings.back();
        std::string before = key.keyStrings.size() > 1 ? key.keyStrings.end()[-2] : previous;
        std::string shown = "Key " + std::to_string(count) + ": " + last + " after " + before;
        ASSERT_TRUE(session->waitForLine(10, shown)) << shown << "\n" << session->text();
        previous = last;
    }
}

TEST_F(ConsoleCheckTest, DrawsGlyphsAndColoursWithoutScrolling) {
    start();
    std::vector<std::vector<TmuxCell>> cells = session->cells();
    ASSERT_EQ(cells.size(), 25u);
    ASSERT_EQ(cells[0].size(), 80u);
    std::string box;
    for (int row = 3; row <= 5; ++row) {
        for (int col = 0; col < 12; ++col)
            box += cells[row][col].text;
        box += '\n';
    }
    EXPECT_EQ(box, "╔══════════╗\n║☺♥⌂░▒▓█π±é║\n╚══════════╝\n");
    EXPECT_EQ(cells[4][5].foreground, YellowIndex);
    EXPECT_EQ(cells[4][5].background, BlueIndex);
    EXPECT_EQ(cells[7][0].foreground, LightRedIndex);
    EXPECT_EQ(cells[7][0].background, 0);
    EXPECT_EQ(cells[7][20].background, 3);   // brown
    EXPECT_EQ(cells[7][36].foreground, 15);  // white on
    EXPECT_EQ(cells[7][36].background, 2);   // green
    EXPECT_EQ(cells[7][52].foreground, 12);  // light blue on
    EXPECT_EQ(cells[7][52].background, 7);   // light grey
    EXPECT_EQ(cells[0][0].text, "C");        // the title is still on top
    EXPECT_EQ(cells[24][79].text, "*");
    TmuxCursor cursor = session->cursor();
    EXPECT_TRUE(cursor.alternateScreen);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, 10);
    EXPECT_EQ(cursor.column, 1);
}

struct WayOut {
    const char* name;
    std::function<void(TmuxSession&, int pid)> leave;
    int status;
    bool quitHandler;
};

void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.name;
}

class WaysOutTest : public ConsoleCheckTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOutTest, LeaveTheTerminalAsItWas) {
    start();
    int pid = session->programPid();
    GetParam().leave(*session, pid);
    expectTerminalRestored(pid);
    EXPECT_EQ(session->exitState().status, GetParam().status);
    EXPECT_EQ(quitHandlerRan(), GetParam().quitHandler);
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleCheck, WaysOutTest,
    ::testing::Values(
        WayOut{"NormalEnd", [](TmuxSession& s, int) { s.sendKeys({"F10"}); }, 0, false},
        WayOut{"CtrlC", [](TmuxSession& s, int) { s.sendKeys({"C-c"}); }, 0, true},
        WayOut{"CtrlBackslash", [](TmuxSession& s, int) { s.sendKeys({"C-\\"}); }, 0, true},
        WayOut{"Terminate", [](TmuxSession&, int pid) { kill(pid, SIGTERM); }, 0, true},
        WayOut{"HangUpSignal", [](TmuxSession&, int pid) { kill(pid, SIGHUP); }, 0, true},
        WayOut{"Crash", [](TmuxSession& s, int) { s.sendKeys({"F12"}); }, 128 + SIGSEGV, false}),
    [](const ::testing::TestParamInfo<WayOut>& param) { return param.param.name; });

// Closing the terminal: the program gets the hang-up, ends through its quit handler and
// does not linger.
TEST_F(ConsoleCheckTest, ClosedTerminalEndsTheProgram) {
    session = std::make_unique<TmuxSession>(checkCommand());
    ASSERT_TRUE(session->waitForText("Console check"));
    int pid = session->programPid();
    session->killSession();
    EXPECT_TRUE(session->waitUntil([&] { return processGone(pid); }));
    EXPECT_TRUE(quitHandlerRan());
}

TEST_F(ConsoleCheckTest, CtrlZGivesTheShellItsTerminalAndFgRepaints) {
    session = std::make_unique<TmuxSession>("PS1='shell> ' sh -i");
    ASSERT_TRUE(session->waitForText("shell>"));
    session->sendText(checkCommand());
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForText("Console check"));
    session->sendKeys({"C-z"});
    ASSERT_TRUE(session->waitUntil([&] { return !session->cursor().alternateScreen; }));
    session->sendText(recordTerminalModes(path("mode.txt")));
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitUntil([&] { return !readFile(path("mode.txt")).empty(); }));
    EXPECT_EQ(missingCookedModes(readFile(path("mode.txt"))), std::vector<std::string>{});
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

TEST_F(ConsoleCheckTest, SmallTerminalShowsTheEnlargeRequestUntilItFits) {
    start();
    session->resize(60, 20);
    ASSERT_TRUE(session->waitForText("Please enlarge the terminal to 80 x 25 (it is 60 x 20)"))
        << session->text();
    EXPECT_EQ(session->text().find("Console check"), std::string::npos);
    session->resize(80, 25);
    ASSERT_TRUE(session->waitForText("║☺♥⌂░▒▓█π±é║")) << session->text();
    EXPECT_EQ(session->text().find("enlarge"), std::string::npos);
    EXPECT_EQ(session->lines().at(24), std::string(79, '-') + "*");
}

TEST_F(ConsoleCheckTest, WithoutTerminalSaysSoAndEnds) {
    std::string command =
        shellQuote(ConsoleCheck) + " </dev/null >/dev/null 2>" + shellQuote(path("errors.txt"));
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(path("errors.txt")), "console_check: standard input is not a terminal\n");
}

}  // namespace
