// rxlogctl against the emulated board, on Linux and on Windows under Wine alike
// (platform_test.h): each command's register accesses next to those of rxlog's menu key in a
// real terminal, the log on standard output and in files, the JSON reports, the failures'
// statuses and reasons, and the board's lock between two programs at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <regex>

#include "tests/e2e/rxlogctl_fixture.h"

namespace {

namespace fs = std::filesystem;

// The header's date and time blanked: two saves a second apart give the same bytes.
std::string withoutTimeStamp(std::string log) {
    if (log.size() >= 35) log.replace(16, 19, 19, '.');
    return log;
}

// ---- The accesses of each command against its menu key ----------------------------------

struct KeyCase {
    const char* name;
    std::string arguments;  // rxlogctl's
    std::string key;        // rxlog's menu key, or none
    std::string prompt;     // the prompt the key opens, or none
    std::string typed;      // the line typed there
};

class CommandLikeKeyTest : public RxlogctlTest, public ::testing::WithParamInterface<KeyCase> {
  protected:
    // rxlog started, the key pressed (and its line typed), then Q.
    Lines menuTrace(const KeyCase& c) {
        startAtMenu();
        if (!c.key.empty()) {
            session->sendText(c.key);
            if (!c.prompt.empty()) {
                EXPECT_TRUE(session->waitForLine(22, c.prompt)) << session->text();
                session->sendText(c.typed);
                session->sendKeys({"Enter"});
            }
        }
        session->sendText("q");
        expectEndedAndGivenBack();
        return trace();
    }
};

// The board cannot tell the two apart: rxlogctl's trace is rxlog's, from the library's
// first call to its last, but for the register reads of the menu pass that followed the key.
TEST_P(CommandLikeKeyTest, AccessesTheBoardExactlyAsTheMenuKey) {
    const KeyCase& c = GetParam();
    Lines menu = menuTrace(c);
    if (!c.key.empty()) {
        // The pass after the key: its six accesses stand right before the board's release.
        ASSERT_GE(menu.size(), 8u);
        auto pass = menu.end() - 8;
        EXPECT_EQ((Lines{pass[0], pass[2], pass[4]}),
                  (Lines{"W 1B351 38", "W 1B351 39", "W 1B351 3A"}));
        menu.erase(pass, pass + 6);
    }
    CtlRun run = runCtl(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Lines ctl = ctlTrace();
    EXPECT_EQ(ctl.size(), menu.size());
    EXPECT_TRUE(ctl == menu)
        << "first difference at line "
        << std::mismatch(ctl.begin(), ctl.end(), menu.begin(), menu.end()).first - ctl.begin();
    EXPECT_EQ(ctl.front(), "CALL InitPCIAccess 1172 5680 0 -> 0");
}

const std::string ModePrompt = "Mode Register (hexa 0=Kq 1=TB20K 2=K38 3=TB20S 4=WRD 5=PC461)?";

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLikeKeyTest,
    ::testing::Values(
        KeyCase{"status", "status", "", "", ""}, KeyCase{"statusJson", "status --json", "", "", ""},
        KeyCase{"baud", "baud 9600", "b", "Select Baud Rate?", "9600"},
        KeyCase{"baudFirstField", "baud 115200,8", "b", "Select Baud Rate?", "115200,8"},
        KeyCase{"mode", "mode 13", "m", ModePrompt, "13"},
        KeyCase{"modeEmpty", "mode ''", "m", ModePrompt, ""}, KeyCase{"copy", "copy", "r", "", ""},
        KeyCase{"reset", "reset", "z", "", ""}, KeyCase{"save", "save", "s", "", ""},
        KeyCase{"saveToStandardOutput", "save -", "s", "", ""}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- What the commands give ------------------------------------------------------------

TEST_F(RxlogctlTest, StatusShowsTheCounterAndTheMode) {
    CtlRun run = runCtl("status");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "counter 0/00000\nmode 0\n");
    EXPECT_EQ(run.err, "");
    CtlRun json = runCtl("--json status");
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"countWord\":0,\"countText\":\"0/00000\",\"wrap\":false,\"count\":0,\"mode\":0,"
              "\"modeText\":\"0\"}\n");
}

TEST_F(RxlogctlTest, SaveToStandardOutputGivesTheMenusFileBytesAndWritesNoFile) {
    startAtMenu();
    session->sendText("s");
    session->sendText("q");
    expectEndedAndGivenBack();
    std::string menuFile = readFile(toolPath("SerLog.txt"));
    ASSERT_EQ(menuFile.size(), 8243u);
    fs::remove(toolPath("SerLog.txt"));

    CtlRun run = runCtl("save -");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.out.size(), 8243u);
    EXPECT_TRUE(std::regex_match(
        run.out.substr(0, 51),
        std::regex(R"(Serial Line Log \d\d-\d\d-\d{4} \d\d:\d\d:\d\d RdCnt=0/00000\r\n)")));
    EXPECT_EQ(withoutTimeStamp(run.out), withoutTimeStamp(menuFile));
    EXPECT_FALSE(fs::exists(toolPath("SerLog.txt")));
    EXPECT_TRUE(fs::is_empty(path("work")));
}

// A file named in the work directory's sub-directory, with the separator the system uses;
// the JSON report names it whole.
TEST_F(RxlogctlTest, SaveWritesBesideTheExecutableOrToTheFileNamed) {
    CtlRun run = runCtl("save");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "") << "a save says nothing";
    EXPECT_EQ(readFile(toolPath("SerLog.txt")).size(), 8243u);

    fs::create_directory(path("work/logs"));
    std::string named = hostPath(path("work/logs/run1.log"));
    run = runCtl("--json save " + shellQuote(inWork("logs/run1.log")));
    EXPECT_EQ(run.status, 0) << run.err;
    std::string file = readFile(path("work/logs/run1.log"));
    ASSERT_EQ(file.size(), 8243u);
    EXPECT_EQ(file.substr(0, 16), "Serial Line Log ");
    EXPECT_EQ(std::distance(fs::directory_iterator(path("work/logs")), fs::directory_iterator()), 1)
        << "nothing of the save's own is left beside it";
    EXPECT_EQ(readJson(run.out, "file bytes"), named + "\n8243\n");
}

TEST_F(RxlogctlTest, JsonReportsParse) {
    CtlRun status = runCtl("--json status");
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(readJson(status.out, "countWord countText wrap count mode modeText"),
              "0\n0/00000\nFalse\n0\n0\n0\n");

    CtlRun save = runCtl("save run.log --json");
    EXPECT_EQ(save.status, 0) << save.err;
    std::string file = readFile(path("work/run.log"));
    ASSERT_EQ(file.size(), 8243u);
    EXPECT_EQ(readJson(save.out, "file bytes countWord countText header"),
              hostPath(path("work/run.log")) + "\n8243\n0\n0/00000\n" + file.substr(0, 49) + "\n");
}

TEST_F(RxlogctlTest, HelpAndVersionNeedNoBoard) {
    CtlRun help = runCtl("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: rxlogctl ", 0), 0u) << help.out;
    CtlRun version = runCtl("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex(R"(rxlogctl \d+\.\d+\n)"))) << version.out;
    EXPECT_FALSE(fs::exists(path("ctl-trace"))) << "the board was opened";
}

// ---- Failures: status and reason ---------------------------------------------------------

TEST_P(CtlFailureTest, EndsWithItsStatusAndReason) {
    const FailureCase& c = GetParam();
    if (!c.library.empty()) placeLibrary(c.library);
    fs::create_directory(path("work/taken.log"));
    CtlRun run = runCtl(c.arguments, expand(c.environment));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, expand(c.err));
    EXPECT_EQ(run.out, "");
    Lines lines = ctlTrace();
    if (c.boardOpened) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "CALL InitPCIAccess 1172 5680 0 -> 0");
        EXPECT_EQ(lines.back(), "CALL Close -> 0");
    } else {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "CALL InitPCIAccess 1172 5680 0 -> 0"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CtlFailureTest,
    ::testing::Values(
        FailureCase{"noCommand", "", "", "", 2, "rxlogctl: no command given" + CtlUsage, false},
        FailureCase{"unknownCommand", "start", "", "", 2,
                    "rxlogctl: unknown command 'start'" + CtlUsage, false},
        FailureCase{"missingText", "baud", "", "", 2,
                    "rxlogctl: baud takes one TEXT, the baud rate" + CtlUsage, false},
        FailureCase{"baudWithoutValue", "baud abc", "", "", 2,
                    "rxlogctl: baud takes a baud rate, not 'abc'" + CtlUsage, false},
        FailureCase{"baudNegative", "baud -9600", "", "", 2,
                    "rxlogctl: baud rate '-9600' is out of the logger's range: its divisor -13021 "
                    "is not 1 to 65535" +
                        CtlUsage,
                    false},
        FailureCase{"baudDivisorBeyond16Bits", "baud 1200", "", "", 2,
                    "rxlogctl: baud rate '1200' is out of the logger's range: its divisor 104167 "
                    "is not 1 to 65535" +
                        CtlUsage,
                    false},
        FailureCase{
            "modeBeyond64Bits", "mode FFFFFFFF80000001", "", "", 2,
            "rxlogctl: mode takes a mode byte in hexadecimal, not 'FFFFFFFF80000001'" + CtlUsage,
            false},
        FailureCase{"modeWithoutValue", "mode G", "", "", 2,
                    "rxlogctl: mode takes a mode byte in hexadecimal, not 'G'" + CtlUsage, false},
        FailureCase{"jsonWithReset", "reset --json", "", "", 2,
                    "rxlogctl: --json goes with status, save and follow only" + CtlUsage, false},
        FailureCase{"badWait", "--wait=soon status", "", "", 2,
                    "rxlogctl: --wait= takes a number of seconds, not 'soon'" + CtlUsage, false},
        FailureCase{"cannotOpen", "status", "PCIACCESS_EMU_FAIL=open", "", 1,
                    "Cannot Open Selected Device\nfailure injected by PCIACCESS_EMU_FAIL=open\n",
                    false},
        FailureCase{"cannotMap", "status", "PCIACCESS_EMU_FAIL=map", "", 1,
                    "Cannot Map Memory\nfailure injected by PCIACCESS_EMU_FAIL=map\n", true},
        FailureCase{"mapGivesNoAddress", "save", "PCIACCESS_EMU_FAIL=map-null", "", 1,
                    "Cannot Map Memory\n", true},
        FailureCase{"noLibrary", "status", "", "none", 1,
                    "InitPcieDllAccess failed - invalid dll handle\n", false},
        FailureCase{"libraryWithoutMUnmap", "status", "", "without_MUnmap", 1,
                    "InitPcieDllAccess failed - at least a function pointer is null\n", false},
        FailureCase{"saveOverADirectory", "save taken.log", "", "", 1,
                    "{work/taken.log} not saved: {reason:Is a directory}\n", true},
        FailureCase{"followIntoADirectory", "follow taken.log", "", "", 1,
                    "{work/taken.log} not saved: {reason:Is a directory}\n", true},
        FailureCase{"fullStandardOutput", "save - >/dev/full", "", "", 1,
                    "rxlogctl: standard output: {reason:No space left on device}\n", true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RxlogctlTest, ASaveIntoAMissingFolderNamesTheFile) {
    std::string named = hostPath(path("work/no-such-folder/run.log"));
    CtlRun run = runCtl("save " + shellQuote(inWork("no-such-folder/run.log")));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(named + " not saved: ", 0), 0u) << run.err;
}

// The failed save still read the whole log and put the mode back.
TEST_F(RxlogctlTest, AFailedSaveStillRestoresTheMode) {
    fs::create_directory(path("work/taken.log"));
    CtlRun run = runCtl("save taken.log");
    EXPECT_EQ(run.status, 1);
    Lines lines = ctlTrace();
    ASSERT_GE(lines.size(), 8192u + 4u);
    EXPECT_EQ(Lines(lines.end() - 4, lines.end() - 2), (Lines{"W 1B351 3A", "W 1B350 00"}));
}

// ---- One driver of the board at a time -----------------------------------------------------

// Whether the trace shows each program's use of the board whole, one after the other: no
// board access, and no other program's opening, between an opening and its close. Returns
// how many programs had the board.
int sessionsOneAfterAnother(const Lines& lines, std::string& fault) {
    int sessions = 0;
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        bool access = line.rfind("R ", 0) == 0 || line.rfind("W ", 0) == 0;
        if (line.rfind("CALL InitPCIAccess ", 0) == 0) {
            if (open) fault = "a second opening at line " + std::to_string(i);
            open = true;
            ++sessions;
        } else if (line == "CALL Close -> 0") {
            open = false;
        } else if (access && !open) {
            fault = "an access outside every session at line " + std::to_string(i);
        }
    }
    return sessions;
}

const std::string InUse = "Board In Use By Another Program\nrxlog, boardtool or rxlogctl holds ";

TEST_F(RxlogctlTest, ABoardHeldByRxlogIsRefusedAtOnce) {
    startAtMenu();
    CtlRun run = runCtl("status");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, InUse + lockPath() + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ctlTrace(), Lines{}) << "the board was asked for";
    session->sendText("q");
    expectEndedAndGivenBack();
}

TEST_F(RxlogctlTest, WaitQueuesUntilRxlogQuits) {
    startAtMenu();
    auto waiting = std::async(std::launch::async,
                              [&] { return runCtl("--wait=60 save run.log", "", "trace"); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout)
        << "rxlogctl did not wait";
    session->sendText("q");
    expectEndedAndGivenBack();
    CtlRun run = waiting.get();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(path("work/run.log")).size(), 8243u);
    std::string fault;
    EXPECT_EQ(sessionsOneAfterAnother(trace(), fault), 2);
    EXPECT_EQ(fault, "");
}

TEST_F(RxlogctlTest, WaitGivesUpAfterItsTime) {
    startAtMenu();
    CtlRun run = runCtl("--wait=0.5 status");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, InUse + lockPath() + "\n");
    session->sendText("q");
    expectEndedAndGivenBack();
}

// Programs started together each have the board whole in turn: with --wait they all get it,
// without it each either gets it or is refused.
TEST_F(RxlogctlTest, ProgramsStartedTogetherNeverInterleave) {
    for (const std::string wait : {"--wait=60 ", ""}) {
        fs::remove(path("trace"));
        std::vector<std::future<CtlRun>> runs;
        for (int i = 0; i < 4; ++i) {
            std::string id = std::to_string(i);
            runs.push_back(std::async(std::launch::async, [this, wait, id] {
                return runCtl(wait + "save run" + id + ".log", "", "trace", id);
            }));
        }
        int done = 0;
        for (std::future<CtlRun>& future : runs) {
            CtlRun run = future.get();
            if (run.status == 0) {
                ++done;
            } else {
                EXPECT_TRUE(wait.empty()) << run.err;
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, InUse + lockPath() + "\n");
            }
        }
        if (!wait.empty()) {
            EXPECT_EQ(done, 4);
        }
        std::string fault;
        EXPECT_EQ(sessionsOneAfterAnother(trace(), fault), done) << wait;
        EXPECT_EQ(fault, "") << wait;
    }
}

// ---- follow: everything the logger receives, as it arrives -------------------------------

class FollowTest : public RxlogctlTest, public ::testing::WithParamInterface<std::string> {
  protected:
    // The emulated logger reads out in the order of the test's parameter.
    std::string order() { return GeneratorLine + " PCIACCESS_EMU_READOUT=" + GetParam(); }
};

// A capture after --reset is one unbroken stretch of the line, added after what the file held,
// and the end event says nothing was lost.
TEST_P(FollowTest, CapturesAnUnbrokenStretchOfTheLineAfterWhatTheFileHeld) {
    expectUnbrokenCapture(3, order());
}

// Every byte value arrives as the line carried it, under either read-out order: a file as the
// line, read from its first byte (no --reset), written raw to standard output (a file here).
TEST_P(FollowTest, EveryByteValueArrivesAsTheLineCarriedIt) {
    std::string line;
    for (int i = 0; i < 16384; ++i)
        line += static_cast<char>((i * 73 + (i >> 8) * 29) & 0xFF);
    writeFile(path("line.bin"), line);
    CtlRun run =
        runCtl("follow - --baud 115200 --for 2.5",
               order() + " PCIACCESS_EMU_SERIAL=" + shellQuote(hostPath(path("line.bin"))));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.size(), line.size());
    EXPECT_TRUE(run.out == line)
        << "first difference at byte "
        << std::mismatch(run.out.begin(), run.out.end(), line.begin(), line.end()).first -
               run.out.begin();
}

// Polled too slowly for the rate, the logger overwrites bytes before they are read: follow
// says how many each time, to the byte, goes on, and ends with status 3. A poll every 0.5 s at
// 230400 baud leaves about 13000 bytes between read-outs. The counter's 15 bits wrap after
// 32768 bytes (1.4 s here, 0.36 s at 921600 baud), and a read-out held up past that by a busy
// machine loses a count no reader of this logger can see; this rate leaves the test room. The
// order is given, as the board's is known: while follow tells it from the data, the bytes of
// read-outs that each lost some wait, and then come in one data event, their gaps inside it.
TEST_P(FollowTest, ASlowPollCountsTheLossToTheByte) {
    CtlRun run = runCtl(
        "follow run.log --baud 230400 --reset --interval 0.5 --for 3 --json "
        "--readout=" +
            GetParam(),
        order());
    EXPECT_EQ(run.status, 3) << run.err;
    GeneratorStream stream = readGeneratorStream(readFile(path("work/run.log")));
    EXPECT_EQ(stream.fault, "");
    EXPECT_GT(stream.missing, 0);
    FollowEvents got = followEvents(run.out, stream.firstLineAt + 1);
    EXPECT_EQ(got.lostAfter, stream.missing);
    // The end event and line count every loss, those before the first whole line too.
    int64_t lost = followEvents(run.out).lostAfter;
    ASSERT_FALSE(got.lines.empty());
    EXPECT_EQ(readJson(got.lines.back(), "event lost"), "end\n" + std::to_string(lost) + "\n");
    Lines err = splitLines(run.err);
    ASSERT_FALSE(err.empty());
    EXPECT_TRUE(
        std::regex_search(err.back(), std::regex(" " + std::to_string(lost) + " bytes lost, ")))
        << run.err;
    EXPECT_TRUE(std::regex_match(
        err.front(), std::regex(R"(rxlogctl: \d+ bytes lost at \d\d:\d\d:\d\d\.\d{3}: the )"
                                R"(logger's 8192-byte buffer filled between two read-outs)")))
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(ReadOutOrders, FollowTest, ::testing::Values("oldest-first", "ring-order"),
                         [](const auto& param) {
                             return param.param == "ring-order" ? std::string("ringOrder")
                                                                : std::string("oldestFirst");
                         });

// --timestamps: each line of the capture begins with the local date and time of the read-out
// that brought its first byte; without the stamps the line's bytes are all there.
TEST_F(RxlogctlTest, FollowStampsEachLine) {
    CtlRun run =
        runCtl("follow run.log --baud 57600 --reset --for 1.5 --timestamps", GeneratorLine);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string capture = readFile(path("work/run.log"));
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )");
    std::string unstamped;
    size_t lines = 0;
    for (size_t start = 0; start < capture.size(); ++lines) {
        size_t end = std::min(capture.find('\n', start), capture.size() - 1) + 1;
        std::string line = capture.substr(start, end - start);
        std::smatch found;
        ASSERT_TRUE(std::regex_search(line, found, stamp, std::regex_constants::match_continuous))
            << line;
        unstamped += line.substr(found.length());
        start = end;
    }
    EXPECT_GT(lines, 50u);
    GeneratorStream stream = readGeneratorStream(unstamped);
    EXPECT_EQ(stream.fault, "");
    EXPECT_EQ(stream.missing, 0);
    EXPECT_GE(stream.lines + 2, lines) << "only the first and the last line are cut";
}

// The board is held for the whole capture and given back as it was: the mode put back last.
TEST_F(RxlogctlTest, FollowHoldsTheBoardAndPutsTheModeBack) {
    CtlRun run = runCtl("follow run.log --for 1.5", "PCIACCESS_EMU_SERIAL=generator");
    EXPECT_EQ(run.status, 0) << run.err;
    Lines lines = ctlTrace();
    std::string fault;
    EXPECT_EQ(sessionsOneAfterAnother(lines, fault), 1);
    EXPECT_EQ(fault, "");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(Lines(lines.end() - 4, lines.end() - 2), (Lines{"W 1B351 3A", "W 1B350 00"}));
    EXPECT_EQ(lines.back(), "CALL Close -> 0");
}

}  // namespace
