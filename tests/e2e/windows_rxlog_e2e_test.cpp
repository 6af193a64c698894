// rxlog.exe's ways that are Windows' own, under Wine in a real terminal on our emulator DLL: a
// log another program holds open, Ctrl+C as a console event, the DLL's search and an
// administrator's care over it, standard input that is no console. What rxlog does alike on
// both platforms is in rxlog_e2e_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/windows_tool_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string WindowsBin = windowsBuild() + "/bin";
const std::string Wine = WINE_SCRIPT;

using WindowsRxlogTest = WindowsToolTest;

// Another program holds SerLog.txt open and will not let it be replaced: the save says why
// and the previous log stays whole.
TEST_F(WindowsRxlogTest, SaveOverALogHeldOpenElsewhereKeepsThePreviousLog) {
    std::string previous = "Serial Line Log of an earlier run\r\n" + std::string(8192, 'p');
    writeFile(toolPath("SerLog.txt"), previous);
    std::string holder = shellQuote(Wine) + " " + shellQuote(WindowsBin + "/file_holder.exe") +
                         " " + shellQuote(windowsPath(toolPath("SerLog.txt"))) + " " +
                         shellQuote(windowsPath(path("held"))) + " >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(holder.c_str()), 0);
    startAtMenu();
    ASSERT_TRUE(session->waitUntil([&] { return fs::exists(path("held")); }, 60000));
    enterMode("5");
    session->sendText("s");
    ASSERT_TRUE(session->waitForText("SerLog.txt not saved: ")) << session->text();
    EXPECT_EQ(readFile(toolPath("SerLog.txt")), previous);
    EXPECT_EQ(lastModeWrite(), "05");
    fs::remove(path("held"));
    session->sendText("x");
    ASSERT_TRUE(session->waitUntil([&] { return session->line(24).empty(); }));
    session->sendText("s");
    ASSERT_TRUE(session->waitUntil([&] { return readFile(toolPath("SerLog.txt")).size() == 8243; }))
        << "the log can be saved once it is let go";
    session->sendText("q");
    expectEndedAndGivenBack();
    for (const auto& entry : fs::directory_iterator(toolDirectory))
        EXPECT_EQ(entry.path().filename().string().find("SerLog.txt."), std::string::npos)
            << entry.path() << " left behind";
}

TEST_F(WindowsRxlogTest, CtrlCClosesTheBoardAndGivesTheConsoleBack) {
    startAtMenu();
    session->sendKeys({"C-c"});
    expectEndedAndGivenBack();
    expectTraceEndsWithTheBoardReleased();
}

// The library in a folder on the search path, none beside the tool: it is not loaded.
TEST_F(WindowsRxlogTest, ALibraryOnThePathIsNeverLoaded) {
    fs::create_directory(path("on-path"));
    fs::rename(toolPath("PCIAccessDll.dll"), path("on-path/PCIAccessDll.dll"));
    start("WINEPATH=" + shellQuote(windowsPath(path("on-path"))));
    ASSERT_TRUE(session->waitForLine(1, "InitPcieDllAccess failed - invalid dll handle"))
        << session->text();
    session->sendText("k");
    expectEndedAndGivenBack({"InitPcieDllAccess failed - invalid dll handle"});
}

// Wine runs programs as an administrator with full rights: then a library beside the tool
// that other accounts could replace is not loaded, and the line under the failure says why.
TEST_F(WindowsRxlogTest, AsAnAdministratorALibraryOthersCanWriteIsRefused) {
    fs::permissions(toolPath("PCIAccessDll.dll"), fs::perms::others_write, fs::perm_options::add);
    start();
    ASSERT_TRUE(session->waitForLine(1, "InitPcieDllAccess failed - invalid dll handle"))
        << session->text();
    const std::string reason = "Not loaded as an administrator: other users can write to " +
                               windowsPath(toolPath("PCIAccessDll.dll"));
    ASSERT_TRUE(session->waitUntil([&] {
        return session->line(2) + session->line(3) + session->line(4) == reason;
    })) << session->text();
    session->sendText("k");
    expectEndedAndGivenBack({"InitPcieDllAccess failed - invalid dll handle", reason});
}

TEST(WindowsRxlogInputTest, StandardInputNotAConsoleIsOneLineAndStatus1) {
    if (!windowsBuildRunsHere()) GTEST_SKIP() << CannotRunHereReason;
    std::string directory = makeTestDirectory();
    std::string command = shellQuote(Wine) + " " + shellQuote(WindowsBin + "/rxlog.exe") +
                          " </dev/null >/dev/null 2>" + shellQuote(directory + "/errors");
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(directory + "/errors"), "rxlog: standard input is not a console\r\n");
    fs::remove_all(directory);
}

}  // namespace
