// rxlog in a real terminal against the emulated board: the menu, the register accesses its
// keys make, the saved log, the viewer and every way the tool ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "tests/e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string Rxlog = RXLOG_PATH;
const std::string AccessLibrary = ACCESS_LIBRARY_PATH;

const std::vector<std::string> MenuRows = {
    "Q5V Rx Logging Menu",
    "--------------------",
    "",
    " <B> Select Baud Rate.....: ???",
    " <M> Mode Register........: 0",
    " <R> WrCnt -> RdCnt.......: 0/00000",
    "",
    " <Z> Reset Write Counter",
    " <S> Save Log",
    " <V> View Log",
};

std::string everyByteValue() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// The tool runs from a directory of its own, where it keeps "SerLog.txt", beside the
// access library; the emulator's serial line, trace and log are files there too.
class RxlogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = makeTestDirectory();
        fs::copy_file(Rxlog, path("rxlog"));
        fs::create_symlink(AccessLibrary, path("libPCIAccessDll.so"));
    }
    void TearDown() override {
        session.reset();
        fs::remove_all(directory);
    }

    std::string path(const std::string& name) const { return directory + "/" + name; }
    void writeFile(const std::string& name, const std::string& content) {
        std::ofstream(path(name), std::ios::binary) << content;
    }

    // Starts the tool; `environment` adds or overrides the emulator's settings.
    void start(const std::string& environment = "") {
        std::string command =
            "PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none PCIACCESS_EMU_TRACE=" +
            shellQuote(path("trace")) + " " + environment + " " + shellQuote(path("rxlog"));
        session = std::make_unique<TmuxSession>(command, "stty -a > " + shellQuote(path("mode")));
    }
    void startAtMenu(const std::string& environment = "") {
        start(environment);
        ASSERT_TRUE(session->waitForLine(1, MenuRows[0])) << session->text();
    }

    std::vector<std::string> trace() {
        std::vector<std::string> lines;
        std::istringstream in(readFile(path("trace")));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Whether the trace holds these lines one after another.
    bool traceHas(const std::vector<std::string>& run) {
        std::vector<std::string> lines = trace();
        return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
    }
    bool waitForTrace(const std::vector<std::string>& run) {
        return session->waitUntil([&] { return traceHas(run); });
    }
    // The last value written to the mode register.
    std::string lastModeWrite() {
        std::vector<std::string> lines = trace();
        for (size_t i = lines.size(); i-- > 1;) {
            if (lines[i - 1] == "W 1B351 3A" && lines[i].rfind("W 1B350 ", 0) == 0)
                return lines[i].substr(8);
        }
        return "";
    }

    // The tool has ended with status 0 and left the terminal as the shell had it.
    void expectEndedAndRestored() {
        ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
        std::string mode = readFile(path("mode"));
        std::vector<std::string> words;
        std::istringstream listing(mode);
        for (std::string word; listing >> word;)
            words.push_back(word);
        for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"})
            EXPECT_NE(std::find(words.begin(), words.end(), flag), words.end()) << flag << mode;
        TmuxCursor cursor = session->cursor();
        EXPECT_TRUE(cursor.visible);
        EXPECT_FALSE(cursor.alternateScreen);
        session->releasePane();
        ASSERT_TRUE(session->waitForExit());
        EXPECT_EQ(session->exitState().status, 0);
    }

    std::string directory;
    std::unique_ptr<TmuxSession> session;
};

TEST_F(RxlogTest, StartsOnTheMenu) {
    startAtMenu();
    for (size_t i = 0; i < MenuRows.size(); ++i)
        EXPECT_EQ(session->line(static_cast<int>(i) + 1), MenuRows[i]);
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
    writeFile("serial.bin", everyByteValue());
    startAtMenu("PCIACCESS_EMU_SERIAL=" + shellQuote(path("serial.bin")));
    session->sendText("b125000000");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForText("125000000"));
    session->sendText("s");
    ASSERT_TRUE(session->waitForLine(6, " <R> WrCnt -> RdCnt.......: 0/00256")) << session->text();
    std::string log = readFile(path("SerLog.txt"));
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
    ASSERT_TRUE(session->waitForLine(1, MenuRows[0])) << session->text();
}

TEST_F(RxlogTest, HostileLogContentCannotReachTheTerminal) {
    // Escape sequences, C1 controls and bare control bytes that would retitle, clear,
    // reset or switch screens if any of them reached the terminal.
    writeFile("SerLog.txt",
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
    ASSERT_TRUE(session->waitForLine(1, MenuRows[0]));
    session->sendText("q");
    expectEndedAndRestored();
}

TEST_F(RxlogTest, QuitAndEscEndCleanly) {
    for (const char* key : {"q", "Q"}) {
        startAtMenu();
        session->sendText(key);
        expectEndedAndRestored();
        std::vector<std::string> lines = trace();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2].rfind("CALL MUnmap ", 0), 0u);
        EXPECT_EQ(lines.back(), "CALL Close -> 0");
    }
    startAtMenu();
    session->sendKeys({"Escape"});
    expectEndedAndRestored();
}

TEST_F(RxlogTest, SaveOverADirectoryShowsTheFailureAndKeepsTheMode) {
    fs::create_directory(path("SerLog.txt"));
    startAtMenu();
    session->sendText("m5");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(5, " <M> Mode Register........: 5"));
    session->sendText("s");
    ASSERT_TRUE(session->waitForLine(24, "  SerLog.txt not saved: Is a directory"))
        << session->text();
    EXPECT_EQ(lastModeWrite(), "05");
    EXPECT_TRUE(fs::is_directory(path("SerLog.txt")));
    session->sendText("x");
    ASSERT_TRUE(session->waitUntil([&] { return session->line(24).empty(); }));
    session->sendText("q");
    expectEndedAndRestored();
}

TEST_F(RxlogTest, SaveBeyondTheFileSizeLimitKeepsThePreviousLog) {
    std::string previous = "Serial Line Log of an earlier run\r\n" + std::string(8192, 'p');
    writeFile("SerLog.txt", previous);
    startAtMenu();
    session->sendText("m5");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(5, " <M> Mode Register........: 5"));
    // 4 KiB from now on: the header fits, the log bytes do not. (The limit also cuts the
    // emulator's trace short, so the menu shows whether the mode came back.)
    std::string limit = "prlimit --fsize=4096 --pid " + std::to_string(session->programPid());
    ASSERT_EQ(std::system(limit.c_str()), 0);
    session->sendText("s");
    ASSERT_TRUE(session->waitForText("SerLog.txt not saved: File too large")) << session->text();
    EXPECT_EQ(readFile(path("SerLog.txt")), previous);
    session->sendText("x");
    ASSERT_TRUE(session->waitForLine(5, " <M> Mode Register........: 5")) << session->text();
    ASSERT_TRUE(session->waitUntil([&] { return session->line(24).empty(); }));
    session->sendText("q");
    expectEndedAndRestored();
}

struct StartUpFailure {
    const char* name;
    const char* environment;
    bool withLibrary;
    const char* line;
};

class RxlogStartUpFailureTest : public RxlogTest,
                                public ::testing::WithParamInterface<StartUpFailure> {};

TEST_P(RxlogStartUpFailureTest, PrintsItsLineWaitsForAKeyAndEnds) {
    if (!GetParam().withLibrary) fs::remove(path("libPCIAccessDll.so"));
    start(GetParam().environment);
    ASSERT_TRUE(session->waitForLine(1, GetParam().line)) << session->text();
    EXPECT_EQ(session->line(2), "");
    TmuxExit state = session->exitState();
    EXPECT_FALSE(state.ended) << "waits for a key";
    session->sendText("k");
    expectEndedAndRestored();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RxlogStartUpFailureTest,
    ::testing::Values(
        StartUpFailure{"open", "PCIACCESS_EMU_FAIL=open", true, "Cannot Open Selected Device"},
        StartUpFailure{"map", "PCIACCESS_EMU_FAIL=map", true, "Cannot Map Memory"},
        StartUpFailure{"mapNull", "PCIACCESS_EMU_FAIL=map-null", true, "Cannot Map Memory"},
        StartUpFailure{"noLibrary", "", false, "InitPcieDllAccess failed - invalid dll handle"},
        StartUpFailure{"noBoardOnThisMachine", "PCIACCESS_BACKEND=sysfs", true,
                       "Cannot Open Selected Device"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RxlogTest, FailedOpenClosesTheLibraryAndLogsWhatItLookedFor) {
    start("PCIACCESS_BACKEND=sysfs");
    ASSERT_TRUE(session->waitForLine(1, "Cannot Open Selected Device")) << session->text();
    session->sendText("k");
    expectEndedAndRestored();
    std::string log = readFile(path("PCIAccessDll.log"));
    EXPECT_NE(log.find("1172"), std::string::npos) << log;
    EXPECT_NE(log.find("5680"), std::string::npos) << log;
}

}  // namespace
