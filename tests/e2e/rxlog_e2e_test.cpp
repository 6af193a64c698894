// rxlog in a real terminal against the emulated board: the menu, the register accesses its
// keys make, the saved log, the viewer and every way the tool ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/e2e/rxlog_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string everyByteValue() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

TEST_F(RxlogTest, StartsOnTheMenu) {
    startAtMenu();
    for (size_t i = 0; i < RxlogMenuRows.size(); ++i)
        EXPECT_EQ(session->line(static_cast<int>(i) + 1), RxlogMenuRows[i]);
    for (int row = 11; row <= 25; ++row)
        EXPECT_EQ(session->line(row), "");
    TmuxCursor cursor = session->cursor();
    EXPECT_EQ(cursor.row, 22);
    EXPECT_EQ(cursor.column, 1);
    EXPECT_TRUE(cursor.alternateScreen);
}

TEST_F(RxlogTest, StartUpReadsConfigurationSpaceThenSetsTheBoardUp) {
    startAtMenu();
    EXPECT_TRUE(traceHas({"CFG R 0 100", "CALL ReadWriteConfigSpace * 100 0 FFFFFFFF -> 0",
                          "W 1C000 04", "W 1C001 15", "W 1C002 17", "W 1C004 04", "W 1C005 12",
                          "W 1C006 13", "W 1C007 13", "W 1C008 04", "W 1C009 16", "W 1C00A 37",
                          "W 1C00C 04", "W 1C00D 12", "W 1C00E 13", "W 1C00F 63"}));
    EXPECT_EQ(trace().front(), "CALL InitPCIAccess 1172 5680 0 -> 0");
}

TEST_F(RxlogTest, BaudEntryWritesTheDivisor) {
    startAtMenu();
    session->sendText("b");
    ASSERT_TRUE(session->waitForLine(22, "Select Baud Rate?"));
    session->sendText("9600");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(4, " <B> Select Baud Rate.....: 9600")) << session->text();
    EXPECT_TRUE(traceHas({"W 1B351 38", "W 1B350 DD", "W 1B351 39", "W 1B350 32"}));
}

TEST_F(RxlogTest, ModeEntryShowsOnTheMenu) {
    startAtMenu();
    session->sendText("m");
    ASSERT_TRUE(
        session->waitForLine(22, "Mode Register (hexa 0=Kq 1=TB20K 2=K38 3=TB20S 4=WRD 5=PC461)?"));
    session->sendText("13");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(5, " <M> Mode Register........: 13")) << session->text();
    EXPECT_TRUE(traceHas({"W 1B351 3A", "W 1B350 13"}));
}

TEST_F(RxlogTest, SaveWritesTheCapturedBytesAndViewShowsThem) {
    writeFile(path("serial.bin"), everyByteValue());
    startAtMenu("PCIACCESS_EMU_SERIAL=" + shellQuote(path("serial.bin")));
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
}

TEST_F(RxlogTest, HostileLogContentCannotReachTheTerminal) {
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
    EXPECT_EQ(session->line(25).substr(0, 10), "   <Lf><Rg");
    EXPECT_NE(session->line(2).find("title"), std::string::npos);
    EXPECT_NE(session->line(3).find("end"), std::string::npos);
    EXPECT_TRUE(session->cursor().alternateScreen);
    EXPECT_EQ(session->tmux({"display", "-p", "-t", session->target(), "#{pane_title}"}), title);
    session->sendKeys({"Escape"});
    ASSERT_TRUE(session->waitForLine(1, RxlogMenuRows[0]));
    session->sendText("q");
    expectEndedAndRestored();
}

TEST_F(RxlogTest, QuitAndEscEndCleanly) {
    for (const char* key : {"q", "Q"}) {
        startAtMenu();
        session->sendText(key);
        expectEndedAndRestored();
        expectTraceEndsWithTheBoardReleased();
    }
    startAtMenu();
    session->sendKeys({"Escape"});
    expectEndedAndRestored();
}

TEST_F(RxlogTest, SaveOverADirectoryShowsTheFailureAndKeepsTheMode) {
    fs::create_directory(toolPath("SerLog.txt"));
    startAtMenu();
    enterMode("5");
    session->sendText("s");
    ASSERT_TRUE(session->waitForLine(24, "  SerLog.txt not saved: Is a directory"))
        << session->text();
    EXPECT_EQ(lastModeWrite(), "05");
    EXPECT_TRUE(fs::is_directory(toolPath("SerLog.txt")));
    session->sendText("x");
    ASSERT_TRUE(session->waitUntil([&] { return session->line(24).empty(); }));
    session->sendText("q");
    expectEndedAndRestored();
}

TEST_F(RxlogTest, SaveBeyondTheFileSizeLimitKeepsThePreviousLog) {
    std::string previous = "Serial Line Log of an earlier run\r\n" + std::string(8192, 'p');
    writeFile(toolPath("SerLog.txt"), previous);
    startAtMenu();
    enterMode("5");
    // 4 KiB from now on: the header fits, the log bytes do not. (The limit also cuts the
    // emulator's trace short, so the menu shows whether the mode came back.)
    std::string limit = "prlimit --fsize=4096 --pid " + std::to_string(session->programPid());
    ASSERT_EQ(std::system(limit.c_str()), 0);
    session->sendText("s");
    ASSERT_TRUE(session->waitForText("SerLog.txt not saved: File too large")) << session->text();
    EXPECT_EQ(readFile(toolPath("SerLog.txt")), previous);
    session->sendText("x");
    ASSERT_TRUE(session->waitForLine(5, " <M> Mode Register........: 5")) << session->text();
    ASSERT_TRUE(session->waitUntil([&] { return session->line(24).empty(); }));
    session->sendText("q");
    expectEndedAndRestored();
}

// What the tool finds under the access library's name beside it.
enum class Library { Emulated, Missing, NotALibrary, WithoutMUnmap, WithoutReadB };

struct StartUpFailure {
    const char* name;
    const char* environment;
    Library library;
    const char* line;
    const char* reason;  // our library's, on the second line; empty where it cannot say
};

class RxlogStartUpFailureTest : public RxlogTest,
                                public ::testing::WithParamInterface<StartUpFailure> {
  protected:
    void placeLibrary(Library library) {
        if (library == Library::Emulated) return;
        std::string name = toolPath("libPCIAccessDll.so");
        fs::remove(name);
        const std::string stubs = STUB_LIBRARIES;
        if (library == Library::NotALibrary)
            writeFile(name, "not a shared object\n");
        else if (library == Library::WithoutMUnmap)
            fs::create_symlink(stubs + "/without_MUnmap/libPCIAccessDll.so", name);
        else if (library == Library::WithoutReadB)
            fs::create_symlink(stubs + "/without_ReadB/libPCIAccessDll.so", name);
    }
};

TEST_P(RxlogStartUpFailureTest, PrintsItsLineWaitsForAKeyAndEnds) {
    placeLibrary(GetParam().library);
    start(GetParam().environment);
    ASSERT_TRUE(session->waitForLine(1, GetParam().line)) << session->text();
    EXPECT_EQ(session->line(2), GetParam().reason);
    EXPECT_EQ(session->line(3), "");
    // Nothing is typed for a second: the tool is still there, waiting for its key. (The
    // after-command holds the pane, so the command's own status tells whether it ended.)
    EXPECT_FALSE(session->waitUntil([&] { return session->commandStatus() >= 0; }, 1000))
        << "waits for a key";
    session->sendText("k");
    expectEndedAndRestored();
}

// A library without ReadB binds (the menu never reads board memory through it); the
// stand-in then refuses the board.
INSTANTIATE_TEST_SUITE_P(
    Failures, RxlogStartUpFailureTest,
    ::testing::Values(
        StartUpFailure{"open", "PCIACCESS_EMU_FAIL=open", Library::Emulated,
                       "Cannot Open Selected Device",
                       "failure injected by PCIACCESS_EMU_FAIL=open"},
        StartUpFailure{"map", "PCIACCESS_EMU_FAIL=map", Library::Emulated, "Cannot Map Memory",
                       "failure injected by PCIACCESS_EMU_FAIL=map"},
        StartUpFailure{"mapNull", "PCIACCESS_EMU_FAIL=map-null", Library::Emulated,
                       "Cannot Map Memory", ""},
        StartUpFailure{"noLibrary", "", Library::Missing,
                       "InitPcieDllAccess failed - invalid dll handle", ""},
        StartUpFailure{"notALibrary", "", Library::NotALibrary,
                       "InitPcieDllAccess failed - invalid dll handle", ""},
        StartUpFailure{"withoutMUnmap", "", Library::WithoutMUnmap,
                       "InitPcieDllAccess failed - at least a function pointer is null", ""},
        StartUpFailure{"withoutReadB", "", Library::WithoutReadB, "Cannot Open Selected Device",
                       ""},
        StartUpFailure{"noBoardOnThisMachine", "PCIACCESS_BACKEND=sysfs", Library::Emulated,
                       "Cannot Open Selected Device",
                       "no PCI device with vendor 1172 and device 5680 under "
                       "/sys/bus/pci/devices"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RxlogTest, FailedOpenClosesTheLibraryAndLogsWhatItLookedFor) {
    start("PCIACCESS_BACKEND=sysfs");
    ASSERT_TRUE(session->waitForLine(1, "Cannot Open Selected Device")) << session->text();
    session->sendText("k");
    expectEndedAndRestored();
    std::string log = readFile(toolPath("PCIAccessDll.log"));
    EXPECT_NE(log.find("1172"), std::string::npos) << log;
    EXPECT_NE(log.find("5680"), std::string::npos) << log;
}

}  // namespace
