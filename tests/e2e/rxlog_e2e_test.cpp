// rxlog in a real terminal against the emulated board, on Linux and on Windows under Wine
// alike (platform_test.h): the menu, the register accesses its keys make, the saved log, the
// viewer and every way the tool ends, the screen given back each time.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform_test.h"

namespace {

namespace fs = std::filesystem;

using Rxlog = PlatformTest;

std::string everyByteValue() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text +=
            "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i), 'x') + "\r\n";
    return text;
}

TEST_F(Rxlog, StartsOnTheMenu) {
    startAtMenu();
    for (size_t i = 0; i < RxlogMenuRows.size(); ++i)
        EXPECT_EQ(session->line(static_cast<int>(i) + 1), RxlogMenuRows[i]);
    for (int row = 11; row <= 25; ++row)
        EXPECT_EQ(session->line(row), "");
    TmuxCursor cursor = session->cursor();
    EXPECT_EQ(cursor.row, 22);
    EXPECT_EQ(cursor.column, 1);
    if (drawsOnTheAlternateScreen()) {
        EXPECT_TRUE(cursor.alternateScreen);
    }
}

TEST_F(Rxlog, StartUpReadsConfigurationSpaceThenSetsTheBoardUp) {
    startAtMenu();
    EXPECT_TRUE(traceHas({"CFG R 0 100", "CALL ReadWriteConfigSpace * 100 0 FFFFFFFF -> 0",
                          "W 1C000 04", "W 1C001 15", "W 1C002 17", "W 1C004 04", "W 1C005 12",
                          "W 1C006 13", "W 1C007 13", "W 1C008 04", "W 1C009 16", "W 1C00A 37",
                          "W 1C00C 04", "W 1C00D 12", "W 1C00E 13", "W 1C00F 63"}));
    EXPECT_EQ(trace().front(), "CALL InitPCIAccess 1172 5680 0 -> 0");
}

TEST_F(Rxlog, BaudEntryWritesTheDivisor) {
    startAtMenu();
    session->sendText("b");
    ASSERT_TRUE(session->waitForLine(22, "Select Baud Rate?")) << session->text();
    session->sendText("9600");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(4, " <B> Select Baud Rate.....: 9600")) << session->text();
    EXPECT_TRUE(traceHas({"W 1B351 38", "W 1B350 DD", "W 1B351 39", "W 1B350 32"}));
}

TEST_F(Rxlog, ModeEntryShowsOnTheMenu) {
    startAtMenu();
    session->sendText("m");
    ASSERT_TRUE(
        session->waitForLine(22, "Mode Register (hexa 0=Kq 1=TB20K 2=K38 3=TB20S 4=WRD 5=PC461)?"));
    session->sendText("13");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(5, " <M> Mode Register........: 13")) << session->text();
    EXPECT_TRUE(traceHas({"W 1B351 3A", "W 1B350 13"}));
}

TEST_F(Rxlog, CopyAndResetKeysWriteTheControlRegisterAndPutTheModeBack) {
    startAtMenu();
    enterMode("13");
    session->sendText("r");
    EXPECT_TRUE(waitForTrace(
        {"W 1B351 3A", "W 1B350 13", "W 1B351 3B", "W 1B350 01", "W 1B351 3A", "W 1B350 13"}));
    session->sendText("z");
    EXPECT_TRUE(waitForTrace({"W 1B351 3B", "W 1B350 02"}));
    session->sendKeys({"Escape"});
    expectEndedAndGivenBack();
}

// The log goes beside the tool, whatever the directory it was started from.
TEST_F(Rxlog, SaveWritesTheCapturedBytesAndViewShowsThem) {
    writeFile(path("serial.bin"), everyByteValue());
    startAtMenu("PCIACCESS_EMU_SERIAL=" + shellQuote(hostPath(path("serial.bin"))));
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

TEST_F(Rxlog, HostileLogContentCannotReachTheTerminal) {
    // Escape sequences, C1 controls and bare control bytes that would retitle, clear,
    // reset or switch screens if any of them reached the terminal.
    writeFile(toolPath("SerLog.txt"),
              "title \x1b]2;pwned\x07 clear \x1b[2J\x1b[H reset \x1b"
              "c screen \x1b[?1049l\n"
              "c1 \x9b"
              "2J \x9d"
              "2;x\x9c bell \x07 bs \x08\x08 nul \x01\x7f\xff end\n");
    startAtMenu();
    std::string title = session->tmux({"display", "-p", "-t", session->target(), "#{pane_title}"});
    session->sendText("v");
    ASSERT_TRUE(session->waitForText("File: SerLog.txt")) << session->text();
    // Wine draws the screen in pieces: the key line at the bottom may come last.
    EXPECT_TRUE(session->waitUntil([&] { return session->line(25).substr(0, 10) == "   <Lf><Rg"; }))
        << session->text();
    EXPECT_NE(session->line(2).find("title"), std::string::npos);
    EXPECT_NE(session->line(3).find("end"), std::string::npos);
    if (drawsOnTheAlternateScreen()) {
        EXPECT_TRUE(session->cursor().alternateScreen);
    }
    EXPECT_EQ(session->tmux({"display", "-p", "-t", session->target(), "#{pane_title}"}), title);
    session->sendKeys({"Escape"});
    ASSERT_TRUE(session->waitForLine(1, RxlogMenuRows[0]));
    session->sendText("q");
    expectEndedAndGivenBack();
}

TEST_F(Rxlog, ViewerKeysPageThroughTheLog) {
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

TEST_F(Rxlog, QuitAndEscEndCleanly) {
    for (const char* key : {"q", "Q"}) {
        startAtMenu();
        session->sendText(key);
        expectEndedAndGivenBack();
        expectTraceEndsWithTheBoardReleased();
    }
    startAtMenu();
    session->sendKeys({"Escape"});
    expectEndedAndGivenBack();
}

TEST_F(Rxlog, SaveOverADirectoryShowsTheFailureAndKeepsTheMode) {
    fs::create_directory(toolPath("SerLog.txt"));
    startAtMenu();
    enterMode("5");
    session->sendText("s");
    ASSERT_TRUE(
        session->waitForLine(24, "  SerLog.txt not saved: " + systemReason("Is a directory")))
        << session->text();
    EXPECT_EQ(lastModeWrite(), "05");
    EXPECT_TRUE(fs::is_directory(toolPath("SerLog.txt")));
    session->sendText("x");
    ASSERT_TRUE(session->waitUntil([&] { return session->line(24).empty(); }));
    session->sendText("q");
    expectEndedAndGivenBack();
}

// What the tool finds under the access library's name beside it.
struct StartUpFailure {
    const char* name;
    const char* environment;
    const char* library;  // "" our emulator, else as RxlogTest::placeLibrary takes it
    const char* line;
    const char* reason;  // our library's, on the second line; empty where it cannot say
};

class RxlogStartUpFailure : public PlatformTest,
                            public ::testing::WithParamInterface<StartUpFailure> {};

TEST_P(RxlogStartUpFailure, PrintsItsLineWaitsForAKeyAndEnds) {
    if (*GetParam().library) placeLibrary(GetParam().library);
    start(GetParam().environment);
    ASSERT_TRUE(session->waitForLine(1, GetParam().line)) << session->text();
    EXPECT_EQ(session->line(2), GetParam().reason);
    EXPECT_EQ(session->line(3), "");
    // Nothing is typed for a second: the tool is still there, waiting for its key. (The
    // after-command holds the pane, so the command's own status tells whether it ended.)
    EXPECT_FALSE(session->waitUntil([&] { return session->commandStatus() >= 0; }, 1000))
        << "waits for a key";
    session->sendText("k");
    expectEndedAndGivenBack(*GetParam().reason
                                ? std::vector<std::string>{GetParam().line, GetParam().reason}
                                : std::vector<std::string>{GetParam().line});
}

// A library without ReadB binds (the menu never reads board memory through it); the
// stand-in then refuses the board.
INSTANTIATE_TEST_SUITE_P(
    Failures, RxlogStartUpFailure,
    ::testing::Values(
        StartUpFailure{"open", "PCIACCESS_EMU_FAIL=open", "", "Cannot Open Selected Device",
                       "failure injected by PCIACCESS_EMU_FAIL=open"},
        StartUpFailure{"map", "PCIACCESS_EMU_FAIL=map", "", "Cannot Map Memory",
                       "failure injected by PCIACCESS_EMU_FAIL=map"},
        StartUpFailure{"mapNull", "PCIACCESS_EMU_FAIL=map-null", "", "Cannot Map Memory", ""},
        StartUpFailure{"noLibrary", "", "none", "InitPcieDllAccess failed - invalid dll handle",
                       ""},
        StartUpFailure{"notALibrary", "", "not-a-library",
                       "InitPcieDllAccess failed - invalid dll handle", ""},
        StartUpFailure{"withoutMUnmap", "", "without_MUnmap",
                       "InitPcieDllAccess failed - at least a function pointer is null", ""},
        StartUpFailure{"withoutReadB", "", "without_ReadB", "Cannot Open Selected Device", ""}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
