// rxlogctl.exe of the Windows build under Wine, on our emulator DLL: each command's register
// accesses against those of the Linux rxlogctl (whose accesses its own tests hold against
// the menu keys'), the log on standard output and beside the exe, the statuses, and the
// board's lock against rxlog.exe.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <future>

#include "tests/e2e/windows_tool_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string WindowsBin = windowsBuild() + "/bin";
const std::string Wine = WINE_SCRIPT;
const std::string LinuxRxlogctl = RXLOGCTL_PATH;

struct CtlRun {
    int status;
    std::string out;
    std::string err;
};

class WindowsRxlogctlTest : public WindowsToolTest {
  protected:
    void SetUp() override {
        WindowsToolTest::SetUp();
        if (IsSkipped()) return;
        fs::copy_file(WindowsBin + "/rxlogctl.exe", toolPath("rxlogctl.exe"));
        fs::create_directory(path("work"));
    }

    // program run from the work directory on an emulated board of its own, whose trace goes
    // to traceName; the board's lock in the test's directory, as the Windows tools see it.
    CtlRun runProgram(const std::string& program, const std::string& arguments,
                      const std::string& traceName, const std::string& lockDirectory) {
        std::string command = "cd " + shellQuote(path("work")) +
                              " && env PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none "
                              "PCIACCESS_EMU_TRACE=" +
                              shellQuote(path(traceName)) +
                              " RXLOG_LOCK_DIR=" + shellQuote(lockDirectory) + " " + program +
                              " >" + shellQuote(path("out")) + " 2>" + shellQuote(path("err")) +
                              " " + arguments;
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                readFile(path("out")), readFile(path("err"))};
    }
    CtlRun runCtl(const std::string& arguments, const std::string& traceName = "ctl-trace") {
        return runProgram(
            shellQuote(Wine) + " " + shellQuote(windowsPath(toolPath("rxlogctl.exe"))), arguments,
            traceName, windowsPath(directory));
    }
    CtlRun runLinuxCtl(const std::string& arguments) {
        return runProgram(shellQuote(LinuxRxlogctl), arguments, "linux-trace", path("linux-lock"));
    }

    std::string lockPath() { return windowsPath(directory) + "\\rxlog-board-1172-5680.lock"; }
};

// ---- The accesses of each command ------------------------------------------------------

class WindowsCommandTest : public WindowsRxlogctlTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowsCommandTest, AccessesTheBoardAsOnLinux) {
    fs::create_directory(path("linux-lock"));
    CtlRun linux = runLinuxCtl(GetParam());
    ASSERT_EQ(linux.status, 0) << linux.err;
    CtlRun windows = runCtl(GetParam());
    EXPECT_EQ(windows.status, 0) << windows.err;
    EXPECT_EQ(windows.err, "");
    std::string linuxTrace = readFile(path("linux-trace"));
    ASSERT_NE(linuxTrace, "");
    EXPECT_EQ(readFile(path("ctl-trace")), linuxTrace);
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowsCommandTest,
                         ::testing::Values("status", "baud 9600", "mode 13", "copy", "reset",
                                           "save -"));

// ---- What the commands give ------------------------------------------------------------

TEST_F(WindowsRxlogctlTest, StatusSaysTheCounterAndTheMode) {
    CtlRun run = runCtl("status");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "counter 0/00000\nmode 0\n");
    CtlRun json = runCtl("--json status");
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"countWord\":0,\"countText\":\"0/00000\",\"wrap\":false,\"count\":0,\"mode\":0,"
              "\"modeText\":\"0\"}\n");
}

// Standard output takes the log's bytes unchanged (no CR added before a LF); the save with
// no FILE puts the same bytes beside the exe, one with FILE where it is named.
TEST_F(WindowsRxlogctlTest, SaveGivesTheLogOnStandardOutputBesideTheExeOrWhereNamed) {
    CtlRun out = runCtl("save -");
    EXPECT_EQ(out.status, 0) << out.err;
    ASSERT_EQ(out.out.size(), 8243u);
    EXPECT_EQ(out.out.substr(0, 16), "Serial Line Log ");
    EXPECT_EQ(out.out.substr(49, 2), "\r\n");

    CtlRun beside = runCtl("save");
    EXPECT_EQ(beside.status, 0) << beside.err;
    std::string file = readFile(toolPath("SerLog.txt"));
    ASSERT_EQ(file.size(), 8243u);
    EXPECT_EQ(file.substr(51), out.out.substr(51));

    fs::create_directory(path("work/logs"));
    CtlRun named = runCtl("--json save logs\\\\run1.log");
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(readFile(path("work/logs/run1.log")).size(), 8243u);
    EXPECT_EQ(named.out.rfind("{\"file\":\"Z:\\\\", 0), 0u) << named.out;
    EXPECT_NE(named.out.find("logs\\\\run1.log\",\"bytes\":8243,"), std::string::npos) << named.out;
}

TEST_F(WindowsRxlogctlTest, FailuresEndWithTheirStatusAndReason) {
    CtlRun usage = runCtl("stat");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "rxlogctl: unknown command 'stat'\nTry 'rxlogctl --help'.\n");
    CtlRun missing = runCtl("save no-such-folder\\\\run.log");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(
        missing.err.rfind(windowsPath(path("work")) + "\\no-such-folder\\run.log not saved: ", 0),
        0u)
        << missing.err;
}

// A name typed with a letter beyond ASCII names exactly that file, in the arguments and in
// RXLOG_LOCK_DIR alike (the shell hands Wine UTF-8, Wine hands the program UTF-16), and the
// JSON names it in UTF-8.
TEST_F(WindowsRxlogctlTest, NamesAreTakenAsTyped) {
    CtlRun run = runCtl("--json save caf\xc3\xa9.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(path("work/caf\xc3\xa9.log")).size(), 8243u);
    EXPECT_EQ(std::distance(fs::directory_iterator(path("work")), fs::directory_iterator()), 1);
    EXPECT_NE(run.out.find("\\\\work\\\\caf\xc3\xa9.log\",\"bytes\":8243,"), std::string::npos)
        << run.out;

    // A new name the tools cannot spell is refused before anything is done.
    run = runCtl("save \xe6\x97\xa5.log");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "rxlogctl: '?.log' has a character that code page 437 lacks\n"
              "Try 'rxlogctl --help'.\n");

    fs::create_directory(path("verrou-\xc3\xa9"));
    run = runProgram(shellQuote(Wine) + " " + shellQuote(windowsPath(toolPath("rxlogctl.exe"))),
                     "status", "ctl-trace", windowsPath(path("verrou-\xc3\xa9")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(path("verrou-\xc3\xa9/rxlog-board-1172-5680.lock")));
}

// ---- The board's lock --------------------------------------------------------------------

const std::string InUse = "Board In Use By Another Program\nrxlog, boardtool or rxlogctl holds ";

TEST_F(WindowsRxlogctlTest, ABoardHeldByRxlogIsRefusedOrWaitedFor) {
    startAtMenu();
    CtlRun refused = runCtl("status");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, InUse + lockPath() + "\n");
    EXPECT_FALSE(fs::exists(path("ctl-trace"))) << "the board was asked for";

    auto waiting = std::async(std::launch::async, [&] { return runCtl("--wait=60 status"); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(3000)), std::future_status::timeout)
        << "rxlogctl did not wait";
    session->sendText("q");
    expectEndedAndGivenBack();
    CtlRun waited = waiting.get();
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_EQ(waited.out, "counter 0/00000\nmode 0\n");
}

}  // namespace
