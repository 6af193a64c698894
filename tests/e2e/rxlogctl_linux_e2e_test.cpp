// rxlogctl's ways that are Linux's own: what a script names that is no file (a FIFO, a
// link), a file name in another encoding than UTF-8, signals, the sysfs back end, the lock
// directory's reason, rxlog and boardtool meeting a held board in a terminal, and a test
// rig's script rehearsed on one emulated board kept in a file. What
// rxlogctl does alike on both platforms is in rxlogctl_e2e_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>

#include "tests/e2e/rxlogctl_fixture.h"

namespace {

namespace fs = std::filesystem;

// rxlogctl as on Linux, where a file name is bytes.
class LinuxRxlogctlTest : public RxlogctlTest {
  protected:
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
};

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
    EXPECT_EQ(readJson(run.out, "file"), path("work/runs/run42.log") + "\n") << "the file written";
}

// A name in another encoding than UTF-8 still gives valid JSON, from which a script gets the
// name's very bytes back, naming the file that was written.
TEST_F(LinuxRxlogctlTest, AFileNameInAnotherEncodingGivesValidJson) {
    CtlRun save = runCtl("--json save $(printf 'Me\\344.log')");
    EXPECT_EQ(save.status, 0) << save.err;
    EXPECT_EQ(fileNameInJson(save.out), path("work/Me\xe4.log"));
    EXPECT_EQ(readFile(path("work/Me\xe4.log")).size(), 8243u);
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

// Reasons only Linux gives: no board under sysfs, and errno's text for a missing lock
// directory.
INSTANTIATE_TEST_SUITE_P(
    LinuxFailures, CtlFailureTest,
    ::testing::Values(
        FailureCase{"noBoardOnThisMachine", "status", "PCIACCESS_BACKEND=sysfs", "", 1,
                    "Cannot Open Selected Device\nno PCI device with vendor 1172 and device 5680 "
                    "under /sys/bus/pci/devices\n",
                    false},
        FailureCase{"lockDirectoryMissing", "status", "RXLOG_LOCK_DIR={tool}/missing", "", 1,
                    "Cannot Lock Board\n{tool}/missing/rxlog-board-1172-5680.lock: No such file "
                    "or directory\n",
                    false}),
    [](const auto& param) { return std::string(param.param.name); });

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
    installBeside("boardtool");
    for (const std::string program : {"rxlog", "boardtool"}) {
        TmuxSession second(
            "env PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none "
            "PCIACCESS_EMU_TRACE=" +
                shellQuote(path(program + "-trace")) + " RXLOG_LOCK_DIR=" + shellQuote(directory) +
                " " + shellQuote(toolPath(program)),
            recordTerminalModes(path(program + "-mode")));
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
        EXPECT_EQ(second.terminalLeftWrong(path(program + "-mode")), Lines{});
        second.releasePane();
        ASSERT_TRUE(second.waitForExit());
        EXPECT_EQ(second.exitState().status, 0);
        EXPECT_EQ(readFile(path(program + "-trace")), "") << "the board was asked for";
    }
    session->sendText("q");
    expectEndedAndRestored();
}

// The rig script of the README, each step a run of its own, on one board: the settings carry
// from one run to the next and the board captures the generator's lines between them.
TEST_F(RxlogctlTest, ARigScriptDrivesOneBoardKeptInAFile) {
    std::string board =
        "PCIACCESS_EMU_SERIAL=generator PCIACCESS_EMU_BOARD=" + shellQuote(hostPath(path("board")));
    ASSERT_EQ(runCtl("baud 115200", board).status, 0);
    ASSERT_EQ(runCtl("mode 5", board).status, 0);
    CtlRun status = runCtl("--json status", board);
    EXPECT_EQ(readJson(status.out, "modeText"), "5\n") << status.err;
    auto reset = std::chrono::steady_clock::now();  // no later than the reset itself
    ASSERT_EQ(runCtl("reset", board).status, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    CtlRun save = runCtl("--json save run42.log", board);
    ASSERT_EQ(save.status, 0) << save.err;
    auto elapsed = std::chrono::steady_clock::now() - reset;
    std::string word = readJson(save.out, "countWord");
    long count = std::stol("0" + word) & 0x7FFF;
    CtlRun after = runCtl("--json status", board);
    EXPECT_EQ(readJson(after.out, "countWord"), word) << "the read counter stays";
    // 11520.7 bytes a second at 115200 baud (divisor 1085) since the reset: more than the
    // ring holds.
    EXPECT_EQ(std::stol("0" + word) >> 15, 1) << word;
    EXPECT_GE(count, 11520);
    EXPECT_LE(count, 11521 * std::chrono::duration<double>(elapsed).count());
    std::string log = readFile(path("work/run42.log"));
    ASSERT_EQ(log.size(), 8243u);
    EXPECT_NE(log.find("RdCnt=1/" + std::to_string(100000 + count).substr(1)), std::string::npos)
        << log.substr(0, 51);
    EXPECT_NE(log.find(": emulated board, generator source\r\n", 51), std::string::npos);
}

// ---- follow -----------------------------------------------------------------------------

// follow takes FILE by save's rules: a FIFO is refused before anything is written, a link is
// followed and the file it leads to gets the capture after what it held.
TEST_F(RxlogctlTest, FollowRefusesAFifoAndAddsToTheFileALinkLeadsTo) {
    ASSERT_EQ(mkfifo(path("work/pipe.log").c_str(), 0600), 0);
    CtlRun run = runCtl("follow pipe.log --for 0");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, path("work/pipe.log") + " not saved: Not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(path("work/pipe.log")));

    fs::create_directory(path("work/runs"));
    writeFile(path("work/runs/run42.log"), "before\n");
    fs::create_symlink("runs/run42.log", path("work/latest.log"));
    run = runCtl("follow latest.log --for 1", "PCIACCESS_EMU_SERIAL=generator");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::read_symlink(path("work/latest.log")), "runs/run42.log");
    std::string capture = readFile(path("work/runs/run42.log"));
    EXPECT_EQ(capture.substr(0, 7), "before\n");
    EXPECT_GT(capture.size(), 7u);
}

// Ctrl+C, kill and a hang-up in the middle of a capture end it cleanly: the poll under way
// finished, every byte read in the file, the mode put back, the board closed, the end line
// and event given, status 0. Ctrl+C comes as SIGINT, which a program started in the
// background finds ignored: python3 puts back its default first.
class FollowSignalTest : public RxlogctlTest, public ::testing::WithParamInterface<int> {};

TEST_P(FollowSignalTest, EndsTheCaptureCleanly) {
    const std::string defaultInterrupt =
        " python3 -c 'import os,signal,sys; signal.signal(signal.SIGINT, signal.SIG_DFL); "
        "os.execv(sys.argv[1], sys.argv[1:])'";
    auto following = std::async(std::launch::async, [&] {
        return runCtl("follow run.log --baud 57600 --reset --json --for 60",
                      "PCIACCESS_EMU_SERIAL=generator" + defaultInterrupt);
    });
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readFile(path("work/run.log")).size() < 3000 &&
           std::chrono::steady_clock::now() < give_up)
        usleep(20 * 1000);
    int rxlogctl = std::stoi("0" + readFile(path("pid")));
    ASSERT_GT(rxlogctl, 0);
    ASSERT_EQ(kill(rxlogctl, GetParam()), 0);
    CtlRun run = following.get();
    EXPECT_EQ(run.status, 0) << run.err;
    std::string capture = readFile(path("work/run.log"));
    GeneratorStream stream = readGeneratorStream(capture);
    EXPECT_EQ(stream.fault, "");
    EXPECT_EQ(stream.missing, 0);
    EXPECT_GT(stream.lines, 40u);
    Lines events = splitLines(run.out);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(readJson(events.back(), "event bytes lost"),
              "end\n" + std::to_string(capture.size()) + "\n0\n");
    EXPECT_EQ(
        run.err.rfind(
            "rxlogctl: " + std::to_string(capture.size()) + " bytes written, 0 bytes lost, ", 0),
        0u)
        << run.err;
    Lines lines = ctlTrace();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(Lines(lines.end() - 4, lines.end() - 2), (Lines{"W 1B351 3A", "W 1B350 00"}));
    EXPECT_EQ(lines.back(), "CALL Close -> 0");
}

INSTANTIATE_TEST_SUITE_P(Signals, FollowSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param) {
                             return std::string(param.param == SIGINT    ? "interrupt"
                                                : param.param == SIGTERM ? "terminate"
                                                                         : "hangUp");
                         });

// A full disk (a file-size limit stands in for it) ends the capture: what was written stays,
// an unbroken stretch of the line after what the file held, the reason is given, status 1.
// The limit leaves room for the emulated board's memory (128 KiB, a file too).
TEST_F(RxlogctlTest, AFullDiskEndsTheCaptureKeepingWhatWasWritten) {
    const size_t held = 150000;
    const size_t limit = 300 * 512;
    writeFile(path("work/run.log"), std::string(held, '.'));
    CtlRun run = runCtl("follow run.log --baud 115200 --reset --for 20",
                        "PCIACCESS_EMU_SERIAL=generator PCIACCESS_EMU_TRACE= sh -c "
                        "'ulimit -f 300 && exec \"$0\" \"$@\"'");
    EXPECT_EQ(run.status, 1) << run.err;
    std::string capture = readFile(path("work/run.log"));
    ASSERT_EQ(capture.size(), limit);
    GeneratorStream stream = readGeneratorStream(capture.substr(held));
    EXPECT_EQ(stream.fault, "");
    EXPECT_EQ(stream.missing, 0);
    EXPECT_GT(stream.lines, 50u);
    EXPECT_EQ(run.err.rfind("rxlogctl: " + path("work/run.log") +
                                ": File too large: the capture ends here; what was written stays\n",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("\nrxlogctl: " + std::to_string(limit - held) +
                           " bytes written, 0 bytes lost"),
              std::string::npos)
        << run.err;
}

}  // namespace
