// rxlog.exe of the Windows build under Wine in a real terminal, on our emulator DLL: the menu,
// the register accesses its keys make, the saved log beside the exe, the viewer, and the
// console given back as it was on every way the tool ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/e2e/windows_tool_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string WindowsBin = windowsBuild() + "/bin";
const std::string Wine = WINE_SCRIPT;

std::string everyByteValue() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

using WindowsRxlogTest = WindowsToolTest;

TEST_F(WindowsRxlogTest, StartsOnTheMenuAndQuitGivesTheConsoleBack) {
    startAtMenu();
    for (size_t i = 0; i < RxlogMenuRows.size(); ++i)
        EXPECT_EQ(session->line(static_cast<int>(i) + 1), RxlogMenuRows[i]);
    for (int row = 11; row <= 25; ++row)
        EXPECT_EQ(session->line(row), "");
    TmuxCursor cursor = session->cursor();
    EXPECT_EQ(cursor.row, 22);
    EXPECT_EQ(cursor.column, 1);
    EXPECT_TRUE(traceHas({"CFG R 0 100", "CALL ReadWriteConfigSpace * 100 0 FFFFFFFF -> 0",
                          "W 1C000 04", "W 1C001 15", "W 1C002 17", "W 1C004 04", "W 1C005 12",
                          "W 1C006 13", "W 1C007 13", "W 1C008 04", "W 1C009 16", "W 1C00A 37",
                          "W 1C00C 04", "W 1C00D 12", "W 1C00E 13", "W 1C00F 63"}));
    session->sendText("q");
    expectEndedAndGivenBack();
    expectTraceEndsWithTheBoardReleased();
}

TEST_F(WindowsRxlogTest, MenuKeysMakeTheirRegisterAccesses) {
    startAtMenu();
    session->sendText("b");
    ASSERT_TRUE(session->waitForLine(22, "Select Baud Rate?")) << session->text();
    session->sendText("9600");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(4, " <B> Select Baud Rate.....: 9600")) << session->text();
    EXPECT_TRUE(traceHas({"W 1B351 38", "W 1B350 DD", "W 1B351 39", "W 1B350 32"}));
    enterMode("13");
    EXPECT_TRUE(traceHas({"W 1B351 3A", "W 1B350 13"}));
    session->sendText("r");
    EXPECT_TRUE(waitForTrace(
        {"W 1B351 3A", "W 1B350 13", "W 1B351 3B", "W 1B350 01", "W 1B351 3A", "W 1B350 13"}));
    session->sendText("z");
    EXPECT_TRUE(waitForTrace({"W 1B351 3B", "W 1B350 02"}));
    session->sendKeys({"Escape"});
    expectEndedAndGivenBack();
}

TEST_F(WindowsRxlogTest, SaveWritesTheLogBesideTheExeAndViewShowsIt) {
    writeFile(path("serial.bin"), everyByteValue());
    startAtMenu("PCIACCESS_EMU_SERIAL=" + shellQuote(windowsPath(path("serial.bin"))));
    session->sendText("b125000000");
    session->sendKeys({"Enter"});
    // The prompt echoes what is typed before Enter is handled: the menu's baud line, drawn
    // after the divisor is written, shows that Enter was.
    ASSERT_TRUE(session->waitForLine(4, " <B> Select Baud Rate.....: 125000000"))
        << session->text();
    session->sendText("s");
    ASSERT_TRUE(session->waitForLine(6, " <R> WrCnt -> RdCnt.......: 0/00256")) << session->text();
    std::string log = readFile(toolPath("SerLog.txt"));
    ASSERT_EQ(log.size(), 8243u);
    EXPECT_TRUE(std::regex_match(
        log.substr(0, 51),
        std::regex(R"(Serial Line Log \d\d-\d\d-\d{4} \d\d:\d\d:\d\d RdCnt=0/00256\r\n)")));
    EXPECT_EQ(log.substr(51), everyByteValue() + std::string(8192 - 256, '\0'));
    EXPECT_EQ(lastModeWrite(), "00");
    session->sendText("v");
    ASSERT_TRUE(session->waitForText("File: SerLog.txt")) << session->text();
    EXPECT_EQ(session->line(2).substr(0, 18), "  Serial Line Log ");
    session->sendKeys({"Escape"});
    ASSERT_TRUE(session->waitForLine(1, RxlogMenuRows[0])) << session->text();
    session->sendText("q");
    expectEndedAndGivenBack();
}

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

std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text +=
            "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i), 'x') + "\r\n";
    return text;
}

TEST_F(WindowsRxlogTest, ViewerKeysPageThroughTheLog) {
    writeFile(toolPath("SerLog.txt"), numberedLines(100));
    startAtMenu();
    session->sendText("v");
    // The fields at column 66 of rows 1 and 25 (Wine draws the screen in pieces).
    auto field = [&](int row) {
        std::string line = session->line(row);
        return line.size() > 65 ? line.substr(65) : "";
    };
    ASSERT_TRUE(session->waitUntil([&] { return field(1) == "V:0100 H:109"; })) << session->text();
    struct Step {
        std::vector<std::string> keys;
        std::string position;
        std::string secondRow;  // the text window's first row, columns 3..
    };
    const Step steps[] = {
        {{"Down"}, "L:0002 P:001", "line 2 xx"},
        {{"PageDown"}, "L:0025 P:001", "line 25 " + std::string(25, 'x')},
        {{"C-Down"}, "L:0029 P:001", "line 29 " + std::string(29, 'x')},
        {{"Up"}, "L:0028 P:001", "line 28 " + std::string(28, 'x')},
        {{"C-Up"}, "L:0024 P:001", "line 24 " + std::string(24, 'x')},
        {{"PageUp"}, "L:0001 P:001", "line 1 x"},
        {{"C-PageDown"}, "L:0078 P:001", "line 78 " + std::string(68, 'x')},
        {{"Right"}, "L:0078 P:002", "ine 78 " + std::string(69, 'x')},
        {{"Left"}, "L:0078 P:001", "line 78 " + std::string(68, 'x')},
        {{"C-PageUp"}, "L:0001 P:001", "line 1 x"},
    };
    for (const Step& step : steps) {
        session->sendKeys(step.keys);
        auto secondRow = [&] { return session->line(2).substr(2, step.secondRow.size()); };
        ASSERT_TRUE(session->waitUntil([&] {
            return field(25) == step.position && secondRow() == step.secondRow;
        })) << step.keys[0]
            << "\n"
            << session->text();
    }
    session->sendKeys({"Escape"});
    ASSERT_TRUE(session->waitForLine(1, RxlogMenuRows[0])) << session->text();
    session->sendText("q");
    expectEndedAndGivenBack();
}

TEST_F(WindowsRxlogTest, CtrlCClosesTheBoardAndGivesTheConsoleBack) {
    startAtMenu();
    session->sendKeys({"C-c"});
    expectEndedAndGivenBack();
    expectTraceEndsWithTheBoardReleased();
}

// What the tool finds under the access library's name beside it.
struct StartUpFailure {
    const char* name;
    const char* environment;
    const char* library;  // "" our emulator, "none", or a stand-in's folder
    const char* line;
    const char* reason;  // our library's, on the second line; empty where it cannot say
};

class WindowsStartUpFailureTest : public WindowsToolTest,
                                  public ::testing::WithParamInterface<StartUpFailure> {
  protected:
    WindowsStartUpFailureTest() {
        const std::string stand = GetParam().library;
        library = stand.empty() || stand == "none"
                      ? stand
                      : windowsBuild() + "/stub_libraries/" + stand + "/PCIAccessDll.dll";
    }
};

TEST_P(WindowsStartUpFailureTest, PrintsItsLineWaitsForAKeyAndGivesTheConsoleBack) {
    start(GetParam().environment);
    ASSERT_TRUE(session->waitForLine(1, GetParam().line)) << session->text();
    EXPECT_EQ(session->line(2), GetParam().reason);
    EXPECT_EQ(session->line(3), "");
    EXPECT_FALSE(session->exitState().ended) << "waits for a key";
    session->sendText("k");
    expectEndedAndGivenBack(*GetParam().reason
                                ? std::vector<std::string>{GetParam().line, GetParam().reason}
                                : std::vector<std::string>{GetParam().line});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WindowsStartUpFailureTest,
    ::testing::Values(
        StartUpFailure{"open", "PCIACCESS_EMU_FAIL=open", "", "Cannot Open Selected Device",
                       "failure injected by PCIACCESS_EMU_FAIL=open"},
        StartUpFailure{"map", "PCIACCESS_EMU_FAIL=map", "", "Cannot Map Memory",
                       "failure injected by PCIACCESS_EMU_FAIL=map"},
        StartUpFailure{"noLibrary", "", "none", "InitPcieDllAccess failed - invalid dll handle",
                       ""},
        StartUpFailure{"withoutMUnmap", "", "without_MUnmap",
                       "InitPcieDllAccess failed - at least a function pointer is null", ""},
        StartUpFailure{"withoutReadB", "", "without_ReadB", "Cannot Open Selected Device", ""}),
    [](const auto& param) { return std::string(param.param.name); });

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
