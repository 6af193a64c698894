// rxlog under faults from outside: the ending signals and a terminal hang-up at the menu, in
// the viewer and in the middle of a save, a save held for good, and a save onto a full disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <tuple>

#include "tests/e2e/rxlog_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string PreviousLog =
    "Serial Line Log 01-02-2025 03:04:05 RdCnt=0/00007\r\n" + std::string(8192, 'p');

// Files a save left beside the log.
std::vector<std::string> filesBesideTheLog(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("SerLog.txt.", 0) == 0) names.push_back(name);
    }
    return names;
}

// The emulator's trace passed on from a pipe into the trace file, so that a test can hold
// the tool in the middle of a save: the emulator writes a line for each register access
// before the tool goes on, and once the pipe (one page) is full the tool waits there until
// the relay reads on.
class TraceRelay {
  public:
    TraceRelay(const std::string& pipePath, const std::string& tracePath) : copy_(tracePath) {
        if (mkfifo(pipePath.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        fd_ = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("cannot open " + pipePath);
        fcntl(fd_, F_SETPIPE_SZ, getpagesize());
        thread_ = std::thread([this] { run(); });
    }
    ~TraceRelay() {
        stopping_ = true;
        thread_.join();
        close(fd_);
    }
    TraceRelay(const TraceRelay&) = delete;
    TraceRelay& operator=(const TraceRelay&) = delete;

    // The next time this line comes, it is the last passed on until release.
    void holdAfter(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        holdLine_ = line;
    }
    bool held() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    // The tool has closed the trace (it has ended) and every line is in the trace file.
    bool ended() const { return ended_; }

  private:
    void run() {
        std::string pending;  // read from the pipe, not passed on yet
        bool connected = false;
        while (!stopping_) {
            if (!passOn(pending)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            char buffer[4096];
            ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got > 0) {
                pending.append(buffer, static_cast<size_t>(got));
                connected = true;
            } else {
                ended_ = got == 0 && connected && pending.empty();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }
    // Copies the whole lines of pending up to the hold line; false while held.
    bool passOn(std::string& pending) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_) return false;
        size_t begin = 0;
        for (size_t end; !held_ && (end = pending.find('\n', begin)) != std::string::npos;) {
            if (!holdLine_.empty() && pending.compare(begin, end - begin, holdLine_) == 0) {
                held_ = true;
                holdLine_.clear();
            }
            begin = end + 1;
        }
        copy_.write(pending.data(), static_cast<std::streamsize>(begin));
        copy_.flush();
        pending.erase(0, begin);
        return !held_;
    }

    int fd_ = -1;
    std::ofstream copy_;
    std::mutex mutex_;
    std::string holdLine_;
    bool held_ = false;
    std::atomic<bool> ended_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The scheduler's view of a process's main thread.
struct ThreadState {
    char state;                  // 'R' running, 'S' asleep ...
    long voluntarySwitches = 0;  // times it went to sleep
};

ThreadState threadState(int pid) {
    std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    ThreadState thread{'?'};
    std::string stat = readFile(task + "/stat");
    size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size()) thread.state = stat[close + 2];
    std::istringstream status(readFile(task + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            thread.voluntarySwitches = std::atol(line.c_str() + line.find(':') + 1);
    }
    return thread;
}

enum class Place { Menu, Viewer, Save };

struct Ending {
    const char* name;
    int signal;       // sent to the tool, or
    const char* key;  // typed on its terminal, or (neither) the terminal hangs up
};

const Ending Endings[] = {
    {"SIGTERM", SIGTERM, nullptr}, {"SIGHUP", SIGHUP, nullptr}, {"CtrlC", 0, "C-c"},
    {"CtrlBackslash", 0, "C-\\"},  {"HangUp", 0, nullptr},
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

void PrintTo(Place place, std::ostream* out) {
    const char* const names[] = {"menu", "viewer", "save"};
    *out << names[static_cast<int>(place)];
}

class RxlogEndingTest : public RxlogTest,
                        public ::testing::WithParamInterface<std::tuple<Ending, Place>> {
  protected:
    void TearDown() override {
        session.reset();  // a tool still held gets its hang-up, then a broken trace pipe
        relay.reset();
        RxlogTest::TearDown();
    }

    const Ending& ending() const { return std::get<0>(GetParam()); }
    Place place() const { return std::get<1>(GetParam()); }
    bool hangUp() const { return ending().signal == 0 && ending().key == nullptr; }

    void startWithTheRelay() {
        writeFile(toolPath("SerLog.txt"), PreviousLog);
        relay = std::make_unique<TraceRelay>(path("trace.pipe"), path("trace"));
        startAtMenu("PCIACCESS_EMU_TRACE=" + shellQuote(path("trace.pipe")));
        enterMode("5");
        pid = session->programPid();
    }

    // Viewer open, or the save stopped with the transfer bit raised and log bytes still
    // to read.
    void goToThePlace() {
        if (place() == Place::Viewer) {
            session->sendText("v");
            ASSERT_TRUE(session->waitForText("File: SerLog.txt")) << session->text();
        } else if (place() == Place::Save) {
            relay->holdAfter("W 1B350 15");
            session->sendText("s");
            ASSERT_TRUE(session->waitUntil([&] { return relay->held(); })) << session->text();
            ThreadState last = threadState(pid);
            ASSERT_TRUE(session->waitUntil([&] {
                ThreadState now = threadState(pid);
                bool settled = now.state == 'S' && now.voluntarySwitches == last.voluntarySwitches;
                last = now;
                return settled;
            })) << "the tool waits for the trace pipe";
        }
    }

    void endTheTool() {
        if (ending().signal != 0)
            ASSERT_EQ(kill(pid, ending().signal), 0);
        else if (ending().key != nullptr)
            session->sendKeys({ending().key});
        else
            session->killSession();
    }

    std::unique_ptr<TraceRelay> relay;
    int pid = -1;
};

TEST_P(RxlogEndingTest, EndsThroughItsQuitPathWithTheBoardAndTheLogPutBack) {
    startWithTheRelay();
    ASSERT_NO_FATAL_FAILURE(goToThePlace());
    long switches = threadState(pid).voluntarySwitches;
    endTheTool();
    if (place() == Place::Save) {
        // The signal wakes the tool where it waits; only then does the save go on.
        ASSERT_TRUE(session->waitUntil([&] {
            return threadState(pid).voluntarySwitches != switches;
        })) << "the signal did not reach the tool during the save";
        relay->release();
    }
    if (hangUp())
        ASSERT_TRUE(session->waitUntil([&] { return processGone(pid); }));
    else
        expectEndedAndRestored();
    EXPECT_TRUE(processGone(pid));
    ASSERT_TRUE(session->waitUntil([&] { return relay->ended(); }));
    expectTraceEndsWithTheBoardReleased();
    EXPECT_EQ(lastModeWrite(), "05");
    std::string log = readFile(toolPath("SerLog.txt"));
    if (place() == Place::Save) {
        ASSERT_EQ(log.size(), 8243u);
        EXPECT_TRUE(std::regex_match(
            log.substr(0, 51),
            std::regex(R"(Serial Line Log \d\d-\d\d-\d{4} \d\d:\d\d:\d\d RdCnt=0/00000\r\n)")));
    } else {
        EXPECT_EQ(log, PreviousLog);
    }
    EXPECT_EQ(filesBesideTheLog(toolDirectory), std::vector<std::string>{});
}

std::string endingTestName(const ::testing::TestParamInfo<std::tuple<Ending, Place>>& info) {
    const char* const placeNames[] = {"AtTheMenu", "InTheViewer", "DuringASave"};
    return std::string(std::get<0>(info.param).name) +
           placeNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Signals, RxlogEndingTest,
                         ::testing::Combine(::testing::ValuesIn(Endings),
                                            ::testing::Values(Place::Menu, Place::Viewer,
                                                              Place::Save)),
                         endingTestName);

// A save held in a write that never ends (the trace pipe, read no more) is out of the
// console's reach: the quit signal still ends the tool within its grace, the terminal given
// back, the signal's status for the shell.
class RxlogHeldTest : public RxlogTest {
  protected:
    void TearDown() override {
        session.reset();
        relay.reset();
        RxlogTest::TearDown();
    }
    std::unique_ptr<TraceRelay> relay;
};

TEST_F(RxlogHeldTest, AQuitSignalEndsTheToolHeldInAFileOperation) {
    relay = std::make_unique<TraceRelay>(path("trace.pipe"), path("trace"));
    startAtMenu("PCIACCESS_EMU_TRACE=" + shellQuote(path("trace.pipe")));
    enterMode("5");
    const int pid = session->programPid();
    relay->holdAfter("W 1B350 15");
    session->sendText("s");
    ASSERT_TRUE(session->waitUntil([&] { return relay->held(); })) << session->text();
    ASSERT_TRUE(session->waitUntil([&] { return threadState(pid).state == 'S'; }));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(session->waitForAfterCommand(15000)) << "held past the grace";
    EXPECT_EQ(session->terminalLeftWrong(path("mode")), std::vector<std::string>{})
        << readFile(path("mode"));
    session->releasePane();
    ASSERT_TRUE(session->waitForExit());
    EXPECT_EQ(session->exitState().status, 128 + SIGTERM);
}

// Fills a file system up: writes to path until no byte more fits.
void fillUp(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string chunk(64 * 1024, 'f');
    while (write(fd, chunk.data(), chunk.size()) > 0) {
    }
    int error = errno;
    close(fd);
    ASSERT_EQ(error, ENOSPC) << std::strerror(error);
}

// The tool runs from a small tmpfs of its own, which is filled up once the tool is at its
// menu. Mounting needs root (or the capability); elsewhere the test is skipped.
class RxlogFullDiskTest : public RxlogTest {
  protected:
    void TearDown() override {
        session.reset();
        if (mounted) umount2(mountPoint.c_str(), MNT_DETACH);
        RxlogTest::TearDown();
    }

    std::string mountPoint;
    bool mounted = false;
};

TEST_F(RxlogFullDiskTest, SaveShowsTheReasonAndKeepsThePreviousLogAndTheMode) {
    mountPoint = path("small-disk");
    fs::create_directory(mountPoint);
    // Room for the tool, the previous log and a little more, until the filler comes.
    uintmax_t room = fs::file_size(toolPath("rxlog")) + 64 * 1024;
    std::string options = "size=" + std::to_string(room) + ",mode=0755";
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                     << "), so the save onto a full disk is not tried";
    mounted = true;
    installToolIn(mountPoint);
    writeFile(toolPath("SerLog.txt"), PreviousLog);
    startAtMenu();
    enterMode("5");
    ASSERT_NO_FATAL_FAILURE(fillUp(toolPath("filler")));
    session->sendText("s");
    ASSERT_TRUE(session->waitForLine(24, "  SerLog.txt not saved: No space left on device"))
        << session->text();
    EXPECT_EQ(readFile(toolPath("SerLog.txt")), PreviousLog);
    EXPECT_EQ(lastModeWrite(), "05");
    EXPECT_EQ(filesBesideTheLog(toolDirectory), std::vector<std::string>{});
    session->sendText("x");
    ASSERT_TRUE(session->waitUntil([&] { return session->line(24).empty(); }));
    EXPECT_EQ(session->line(5), " <M> Mode Register........: 5");
    session->sendText("q");
    expectEndedAndRestored();
    expectTraceEndsWithTheBoardReleased();
}

}  // namespace
