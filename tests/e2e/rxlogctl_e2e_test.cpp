// rxlogctl against the emulated board: each command's register accesses next to those of
// rxlog's menu key in a real terminal, the log on standard output, the JSON reports, every
// failure's status and reason, and the board's lock between two programs at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <regex>
#include <sstream>

#include "tests/e2e/rxlog_fixture.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string Rxlogctl = RXLOGCTL_PATH;
const std::string BoardTool = BOARDTOOL_PATH;

struct CtlRun {
    int status;
    std::string out;
    std::string err;
};

Lines splitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The header's date and time blanked: two saves a second apart give the same bytes.
std::string withoutTimeStamp(std::string log) {
    if (log.size() >= 35) log.replace(16, 19, 19, '.');
    return log;
}

class RxlogctlTest : public RxlogTest {
  protected:
    void SetUp() override {
        RxlogTest::SetUp();
        fs::copy_file(Rxlogctl, toolPath("rxlogctl"));
        // Scripts run from a directory of their own; FILE names are taken from there.
        fs::create_directory(path("work"));
    }

    // Runs rxlogctl with these arguments (words for /bin/sh) from the work directory, on an
    // emulated board whose trace goes to traceName; `environment` adds or overrides settings.
    CtlRun runCtl(const std::string& arguments, const std::string& environment = "",
                  const std::string& traceName = "ctl-trace", const std::string& id = "") {
        std::string out = path("out" + id);
        std::string err = path("err" + id);
        // The arguments' own redirections come after these, so they win.
        // The shell puts its process id into pid<id>, then becomes rxlogctl.
        std::string command =
            "cd " + shellQuote(path("work")) + " && echo $$ >" + shellQuote(path("pid" + id)) +
            " && exec env PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none "
            "PCIACCESS_EMU_TRACE=" +
            shellQuote(path(traceName)) + " RXLOG_LOCK_DIR=" + shellQuote(directory) + " " +
            environment + " " + shellQuote(toolPath("rxlogctl")) + " >" + shellQuote(out) + " 2>" +
            shellQuote(err) + " " + arguments;
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(out),
                readFile(err)};
    }
    Lines ctlTrace() { return splitLines(readFile(path("ctl-trace"))); }

    // What python3 makes of a JSON text: the keys' values printed one a line.
    std::string readJson(const std::string& json, const std::string& keys) {
        writeFile(path("report.json"), json);
        std::string script =
            "import json,sys; d=json.load(open(sys.argv[1])); "
            "print('\\n'.join(str(d[k]) for k in sys.argv[2].split()))";
        std::string command = "python3 -c " + shellQuote(script) + " " +
                              shellQuote(path("report.json")) + " " + shellQuote(keys) + " >" +
                              shellQuote(path("parsed")) + " 2>&1";
        int status = std::system(command.c_str());
        return (status == 0 ? "" : "python3 refused it: ") + readFile(path("parsed"));
    }

    // The bytes of the file name in a save's report, as python3 gives them back to a script:
    // os.fsencode of the decoded "file".
    std::string fileNameInJson(const std::string& json) {
        writeFile(path("report.json"), json);
        std::string script =
            "import json,os,sys; "
            "sys.stdout.buffer.write(os.fsencode(json.load(open(sys.argv[1]))"
            "['file']))";
        std::string command = "python3 -c " + shellQuote(script) + " " +
                              shellQuote(path("report.json")) + " >" + shellQuote(path("parsed")) +
                              " 2>&1";
        int status = std::system(command.c_str());
        return (status == 0 ? "" : "python3 refused it: ") + readFile(path("parsed"));
    }

    std::string lockPath() { return directory + "/rxlog-board-1172-5680.lock"; }
};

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
        expectEndedAndRestored();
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
        KeyCase{"baudNegative", "baud -9600", "b", "Select Baud Rate?", "-9600"},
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
}

TEST_F(RxlogctlTest, SaveToStandardOutputGivesTheMenusFileBytesAndWritesNoFile) {
    startAtMenu();
    session->sendText("s");
    session->sendText("q");
    expectEndedAndRestored();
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

TEST_F(RxlogctlTest, SaveWritesBesideTheExecutableOrToTheFileNamed) {
    CtlRun run = runCtl("save");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "") << "a save says nothing";
    EXPECT_EQ(readFile(toolPath("SerLog.txt")).size(), 8243u);

    fs::create_directory(path("work/logs"));
    run = runCtl("save logs/run1.log");
    EXPECT_EQ(run.status, 0) << run.err;
    std::string file = readFile(path("work/logs/run1.log"));
    ASSERT_EQ(file.size(), 8243u);
    EXPECT_EQ(file.substr(0, 16), "Serial Line Log ");
    EXPECT_EQ(std::distance(fs::directory_iterator(path("work/logs")), fs::directory_iterator()), 1)
        << "nothing of the save's own is left beside it";
}

// What a script names is taken at its word: a FIFO there stays a FIFO and gets nothing; a
// link stays a link and the file it leads to gets the log.
TEST_F(RxlogctlTest, SaveRefusesWhatIsNoFileAndFollowsALink) {
    ASSERT_EQ(mkfifo(path("work/pipe.log").c_str(), 0600), 0);
    CtlRun run = runCtl("save pipe.log");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, path("work/pipe.log") + " not saved: Not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(path("work/pipe.log")));
    EXPECT_EQ(std::distance(fs::directory_iterator(path("work")), fs::directory_iterator()), 1);

    fs::create_directory(path("work/runs"));
    fs::create_symlink("runs/run42.log", path("work/latest.log"));
    run = runCtl("--json save latest.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::read_symlink(path("work/latest.log")), "runs/run42.log");
    EXPECT_EQ(readFile(path("work/runs/run42.log")).size(), 8243u);
    EXPECT_EQ(readJson(run.out, "file"), path("work/latest.log") + "\n");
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
              path("work/run.log") + "\n8243\n0\n0/00000\n" + file.substr(0, 49) + "\n");

    // A name in another encoding than UTF-8 still gives valid JSON, from which a script gets
    // the name's very bytes back, naming the file that was written.
    save = runCtl("--json save $(printf 'Me\\344.log')");
    EXPECT_EQ(save.status, 0) << save.err;
    EXPECT_EQ(fileNameInJson(save.out), path("work/Me\xe4.log"));
    EXPECT_EQ(readFile(path("work/Me\xe4.log")).size(), 8243u);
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

// A kill during a command ends rxlogctl once the command is done and the board closed. The
// trace goes into a pipe the test reads, which holds rxlogctl in the middle of the save's
// read-out while the signal comes.
TEST_F(RxlogctlTest, AKillDuringASaveWaitsForTheSaveAndTheBoardsClose) {
    ASSERT_EQ(mkfifo(path("ctl-trace").c_str(), 0600), 0);
    int fifo = open(path("ctl-trace").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    auto saving =
        std::async(std::launch::async, [&] { return runCtl("save run.log", "", "ctl-trace"); });
    std::string trace;
    bool signalled = false;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        char buffer[4096];
        ssize_t got = read(fifo, buffer, sizeof buffer);
        if (got > 0) trace.append(buffer, static_cast<size_t>(got));
        bool ended = got == 0 && trace.find("CALL Close") != std::string::npos;
        if (ended || std::chrono::steady_clock::now() > give_up) break;
        if (got <= 0) usleep(1000);
        // In the middle of the 8192 log reads: stop reading for a moment and send the kill.
        if (!signalled && std::count(trace.begin(), trace.end(), '\n') > 1000) {
            int rxlogctl = std::stoi("0" + readFile(path("pid")));
            ASSERT_GT(rxlogctl, 0);
            ASSERT_EQ(kill(rxlogctl, SIGTERM), 0);
            signalled = true;
            usleep(100 * 1000);
        }
    }
    close(fifo);
    CtlRun run = saving.get();
    EXPECT_TRUE(signalled);
    EXPECT_EQ(run.status, 128 + SIGTERM) << "ended by the kill, once the board was closed";
    Lines lines = splitLines(trace);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(Lines(lines.end() - 4, lines.end() - 2), (Lines{"W 1B351 3A", "W 1B350 00"}));
    EXPECT_EQ(lines.back(), "CALL Close -> 0");
    // The pass read three registers, the save two and then the whole log.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "R 1B350 00"), 3 + 2 + 8192);
    EXPECT_EQ(readFile(path("work/run.log")).size(), 8243u);
}

// ---- Failures: status and reason ---------------------------------------------------------

struct FailureCase {
    const char* name;
    std::string arguments;
    std::string environment;
    std::string library;  // what stands beside rxlogctl as the library: "" ours, "none", a stub
    int status;
    std::string err;  // {lock}, {tool} and {work} stand for the lock file and the directories
    bool boardOpened;
};

class CtlFailureTest : public RxlogctlTest, public ::testing::WithParamInterface<FailureCase> {
  protected:
    std::string expand(std::string text) {
        for (auto [name, value] : {std::pair<std::string, std::string>{"{lock}", lockPath()},
                                   {"{tool}", toolDirectory},
                                   {"{work}", path("work")}}) {
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, name.size(), value);
        }
        return text;
    }
};

TEST_P(CtlFailureTest, EndsWithItsStatusAndReason) {
    const FailureCase& c = GetParam();
    if (!c.library.empty()) {
        fs::remove(toolPath("libPCIAccessDll.so"));
        if (c.library != "none")
            fs::create_symlink(
                std::string(STUB_LIBRARIES) + "/" + c.library + "/libPCIAccessDll.so",
                toolPath("libPCIAccessDll.so"));
    }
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

const std::string Usage = "\nTry 'rxlogctl --help'.\n";

INSTANTIATE_TEST_SUITE_P(
    Failures, CtlFailureTest,
    ::testing::Values(
        FailureCase{"noCommand", "", "", "", 2, "rxlogctl: no command given" + Usage, false},
        FailureCase{"unknownCommand", "start", "", "", 2,
                    "rxlogctl: unknown command 'start'" + Usage, false},
        FailureCase{"missingText", "baud", "", "", 2,
                    "rxlogctl: baud takes one TEXT, the baud rate" + Usage, false},
        FailureCase{"baudWithoutValue", "baud abc", "", "", 2,
                    "rxlogctl: baud takes a baud rate, not 'abc'" + Usage, false},
        FailureCase{"modeWithoutValue", "mode G", "", "", 2,
                    "rxlogctl: mode takes a mode byte in hexadecimal, not 'G'" + Usage, false},
        FailureCase{"jsonWithReset", "reset --json", "", "", 2,
                    "rxlogctl: --json goes with status and save only" + Usage, false},
        FailureCase{"badWait", "--wait=soon status", "", "", 2,
                    "rxlogctl: --wait= takes a number of seconds, not 'soon'" + Usage, false},
        FailureCase{"cannotOpen", "status", "PCIACCESS_EMU_FAIL=open", "", 1,
                    "Cannot Open Selected Device\nfailure injected by PCIACCESS_EMU_FAIL=open\n",
                    false},
        FailureCase{"noBoardOnThisMachine", "status", "PCIACCESS_BACKEND=sysfs", "", 1,
                    "Cannot Open Selected Device\nno PCI device with vendor 1172 and device 5680 "
                    "under /sys/bus/pci/devices\n",
                    false},
        FailureCase{"cannotMap", "status", "PCIACCESS_EMU_FAIL=map", "", 1,
                    "Cannot Map Memory\nfailure injected by PCIACCESS_EMU_FAIL=map\n", true},
        FailureCase{"mapGivesNoAddress", "save", "PCIACCESS_EMU_FAIL=map-null", "", 1,
                    "Cannot Map Memory\n", true},
        FailureCase{"noLibrary", "status", "", "none", 1,
                    "InitPcieDllAccess failed - invalid dll handle\n", false},
        FailureCase{"libraryWithoutMUnmap", "status", "", "without_MUnmap", 1,
                    "InitPcieDllAccess failed - at least a function pointer is null\n", false},
        FailureCase{"lockDirectoryMissing", "status", "RXLOG_LOCK_DIR={tool}/missing", "", 1,
                    "Cannot Lock Board\n{tool}/missing/rxlog-board-1172-5680.lock: No such file "
                    "or directory\n",
                    false},
        FailureCase{"saveOverADirectory", "save taken.log", "", "", 1,
                    "{work}/taken.log not saved: Is a directory\n", true},
        FailureCase{"fullStandardOutput", "save - >/dev/full", "", "", 1,
                    "rxlogctl: standard output: No space left on device\n", true}),
    [](const auto& param) { return std::string(param.param.name); });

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
    expectEndedAndRestored();
}

TEST_F(RxlogctlTest, WaitQueuesUntilRxlogQuits) {
    startAtMenu();
    auto waiting = std::async(std::launch::async,
                              [&] { return runCtl("--wait=60 save run.log", "", "trace"); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout)
        << "rxlogctl did not wait";
    session->sendText("q");
    expectEndedAndRestored();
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
    expectEndedAndRestored();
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

TEST_F(RxlogctlTest, AKilledHolderLeavesTheBoardFree) {
    startAtMenu();
    ASSERT_EQ(runCtl("status").status, 1);
    int rxlog = session->programPid();
    ASSERT_GT(rxlog, 0);
    ASSERT_EQ(kill(rxlog, SIGKILL), 0);
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    CtlRun run = runCtl("status");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "counter 0/00000\nmode 0\n");
}

// rxlog and boardtool find the board held as they find any start-up failure: the line and
// its reason, a key awaited, status 0, the lines still there after the end.
TEST_F(RxlogctlTest, RxlogAndBoardtoolRefuseAHeldBoardAtStartUp) {
    startAtMenu();
    fs::copy_file(BoardTool, toolPath("boardtool"));
    for (const std::string tool : {"rxlog", "boardtool"}) {
        TmuxSession second(
            "env PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none "
            "PCIACCESS_EMU_TRACE=" +
                shellQuote(path(tool + "-trace")) + " RXLOG_LOCK_DIR=" + shellQuote(directory) +
                " " + shellQuote(toolPath(tool)),
            recordTerminalModes(path(tool + "-mode")));
        // The reason is longer than the test's 80 columns: it goes on on row 3.
        const std::string reason = "rxlog, boardtool or rxlogctl holds " + lockPath();
        ASSERT_TRUE(second.waitForLine(1, "Board In Use By Another Program")) << second.text();
        EXPECT_EQ(second.line(2) + second.line(3), reason);
        EXPECT_FALSE(second.waitUntil([&] { return second.commandStatus() >= 0; }, 1000))
            << "waits for a key";
        second.sendText("k");
        ASSERT_TRUE(second.waitForAfterCommand()) << second.text();
        EXPECT_EQ(second.line(1), "Board In Use By Another Program") << second.text();
        EXPECT_EQ(second.line(2) + second.line(3), reason);
        EXPECT_EQ(second.terminalLeftWrong(path(tool + "-mode")), Lines{});
        second.releasePane();
        ASSERT_TRUE(second.waitForExit());
        EXPECT_EQ(second.exitState().status, 0);
        EXPECT_EQ(readFile(path(tool + "-trace")), "") << "the board was asked for";
    }
    session->sendText("q");
    expectEndedAndRestored();
}

}  // namespace
