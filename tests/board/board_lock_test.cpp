#include "board/board_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "board/board_open.h"
#include "board/board_screen.h"
#include "tests/board/emulated_board.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/files/program_directory.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Whether another holder could take the lock file at path right now. flock() locks of two
// open files conflict within one process too, so this sees this process's own lock.
bool lockFree(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// A program that has the board: a child process holding the lock until it is killed. The
// child starts without the lock this process may hold (a forked child shares its open
// file); when it cannot take the lock it ends at once and the result is 0.
pid_t startHolder() {
    int ready[2];
    if (pipe(ready) != 0) return 0;
    pid_t child = fork();
    if (child == 0) {
        DropLockFile();
        std::string reason;
        char taken = LockBoard(reason) == LockAttempt::Taken ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1 || taken != 'y') _exit(0);
        for (;;)
            pause();
    }
    close(ready[1]);
    char taken = 'n';
    bool told = child > 0 && read(ready[0], &taken, 1) == 1;
    close(ready[0]);
    if (told && taken == 'y') return child;
    if (child > 0) waitpid(child, nullptr, 0);
    return 0;
}

// Never signals anything but a holder this test started.
void endHolder(pid_t holder, int signal = SIGKILL) {
    if (holder <= 0) return;
    kill(holder, signal);
    waitpid(holder, nullptr, 0);
}

class BoardLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/rxlog_lock_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        const char* before = std::getenv("RXLOG_LOCK_DIR");
        if (before) settingBefore = before;
        hadSetting = before != nullptr;
        setenv("RXLOG_LOCK_DIR", directory.c_str(), 1);
        lockPath = directory + "/rxlog-board-1172-5680.lock";
    }
    void TearDown() override {
        UnlockBoard();
        if (hadSetting)
            setenv("RXLOG_LOCK_DIR", settingBefore.c_str(), 1);
        else
            unsetenv("RXLOG_LOCK_DIR");
        fs::remove_all(directory);
    }

    LockAttempt lock() { return LockBoard(reason); }

    std::string directory;
    std::string lockPath;
    std::string reason;
    std::string settingBefore;
    bool hadSetting = false;
};

TEST_F(BoardLockTest, OneFilePerBoardInTheChosenDirectory) {
    EXPECT_EQ(BoardLockPath(), lockPath);
    setenv("RXLOG_LOCK_DIR", "", 1);
    EXPECT_EQ(BoardLockPath(), SystemLockDirectory() + "/rxlog-board-1172-5680.lock");
    unsetenv("RXLOG_LOCK_DIR");
    EXPECT_EQ(BoardLockPath(), SystemLockDirectory() + "/rxlog-board-1172-5680.lock");
    EXPECT_TRUE(SystemLockDirectory() == "/run/lock" || SystemLockDirectory() == "/tmp");
    EXPECT_TRUE(fs::is_directory(SystemLockDirectory()));
}

// Taken from the folder the tool was started from, not from its own, which it makes current.
TEST_F(BoardLockTest, ARelativeDirectoryIsTakenFromTheStartingFolder) {
    const std::string started = fs::current_path().string();
    const std::string home = ProgramDirectory();
    setenv("RXLOG_LOCK_DIR", "locks", 1);
    SetProgramDirectory(directory);
    ChangeToProgramDirectory();
    const std::string path = BoardLockPath();
    SetProgramDirectory(home);
    fs::current_path(started);
    EXPECT_EQ(path, started + "/locks/rxlog-board-1172-5680.lock");
}

TEST_F(BoardLockTest, TheLockFileIsMadeReadableByEveryAccount) {
    mode_t before = umask(077);
    EXPECT_EQ(lock(), LockAttempt::Taken);
    umask(before);
    struct stat status {};
    ASSERT_EQ(stat(lockPath.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_FALSE(lockFree(lockPath));
    UnlockBoard();
    EXPECT_TRUE(lockFree(lockPath));
    EXPECT_TRUE(fs::exists(lockPath)) << "the file stays for the next program";
}

TEST_F(BoardLockTest, AnotherProgramsLockMeansInUseUntilItIsKilled) {
    pid_t holder = startHolder();
    ASSERT_GT(holder, 0);
    EXPECT_EQ(lock(), LockAttempt::InUse);
    EXPECT_EQ(lock(), LockAttempt::InUse);
    endHolder(holder);
    EXPECT_EQ(lock(), LockAttempt::Taken);
}

TEST_F(BoardLockTest, HeldByThisProgramItIsTakenAgainAtOnce) {
    ASSERT_EQ(lock(), LockAttempt::Taken);
    EXPECT_EQ(lock(), LockAttempt::Taken);
    pid_t intruder = startHolder();
    EXPECT_EQ(intruder, 0) << "no other program gets it meanwhile";
    endHolder(intruder);
    UnlockBoard();
    pid_t holder = startHolder();
    EXPECT_GT(holder, 0);
    endHolder(holder);
}

TEST_F(BoardLockTest, WaitingTakesTheLockOnceTheHolderEnds) {
    pid_t holder = startHolder();
    ASSERT_GT(holder, 0);
    pid_t ender = fork();
    ASSERT_GE(ender, 0);
    if (ender == 0) {
        usleep(300 * 1000);
        kill(holder, SIGTERM);
        _exit(0);
    }
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForBoardLock(20000, reason), LockAttempt::Taken);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    waitpid(ender, nullptr, 0);
    waitpid(holder, nullptr, 0);
}

TEST_F(BoardLockTest, WaitingGivesUpAfterItsTime) {
    pid_t holder = startHolder();
    ASSERT_GT(holder, 0);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForBoardLock(150, reason), LockAttempt::InUse);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    endHolder(holder);
}

struct PlantedCase {
    const char* name;
    void (*plant)(const std::string& path, const std::string& elsewhere);
    const char* reason;
};

class PlantedLockFileTest : public BoardLockTest,
                            public ::testing::WithParamInterface<PlantedCase> {};

// Whatever stands at the lock file's name, the lock never opens or makes anything else.
TEST_P(PlantedLockFileTest, IsRefusedWithItsReason) {
    std::string elsewhere = directory + "/elsewhere";
    std::ofstream(elsewhere) << "a file the lock must never touch\n";
    GetParam().plant(lockPath, elsewhere);
    EXPECT_EQ(lock(), LockAttempt::Failed);
    EXPECT_EQ(reason, lockPath + ": " + GetParam().reason);
    EXPECT_TRUE(lockFree(elsewhere));
    std::ifstream in(elsewhere);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "a file the lock must never touch");
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedLockFileTest,
    ::testing::Values(
        PlantedCase{"symbolicLink",
                    [](const std::string& path, const std::string& elsewhere) {
                        fs::create_symlink(elsewhere, path);
                    },
                    "Too many levels of symbolic links"},
        PlantedCase{"danglingLink",
                    [](const std::string& path, const std::string& elsewhere) {
                        fs::create_symlink(elsewhere + ".missing", path);
                    },
                    "Too many levels of symbolic links"},
        PlantedCase{"fifo",
                    [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0644); },
                    "not an ordinary file"},
        PlantedCase{"directory",
                    [](const std::string& path, const std::string&) { fs::create_directory(path); },
                    "not an ordinary file"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(BoardLockTest, AMissingDirectoryIsReported) {
    setenv("RXLOG_LOCK_DIR", (directory + "/missing").c_str(), 1);
    EXPECT_EQ(lock(), LockAttempt::Failed);
    EXPECT_EQ(reason, directory + "/missing/rxlog-board-1172-5680.lock: No such file or directory");
}

struct OwnerCase {
    const char* name;
    uid_t owner;  // the lock file's owner; the test's own account when 0
    const char* note;
};

class LockFileOwnerTest : public BoardLockTest, public ::testing::WithParamInterface<OwnerCase> {};

// Any account may make the lock file first and then hold it: the reason names the account,
// so the engineer knows whom to ask. The tool's own account is not named.
TEST_P(LockFileOwnerTest, ABoardInUseNamesTheLockFilesOwner) {
    const OwnerCase& c = GetParam();
    pid_t holder = startHolder();
    ASSERT_GT(holder, 0);
    if (c.owner != 0) {
        ASSERT_EQ(geteuid(), 0u) << "only root gives a file to another account";
        ASSERT_EQ(chown(lockPath.c_str(), c.owner, c.owner), 0);
    }
    EXPECT_EQ(lock(), LockAttempt::InUse);
    EXPECT_EQ(reason, lockPath + c.note);
    endHolder(holder);
}

INSTANTIATE_TEST_SUITE_P(Owners, LockFileOwnerTest,
                         ::testing::Values(OwnerCase{"ownAccount", 0, ""},
                                           OwnerCase{"namedAccount", 65534, " (owned by nobody)"},
                                           OwnerCase{"accountWithoutName", 54321,
                                                     " (owned by uid 54321)"}),
                         [](const auto& param) { return std::string(param.param.name); });

// A lock file another account made that only it may open keeps everybody else out: the
// failure names that account too. Here root made it, and an ordinary account is refused.
TEST_F(BoardLockTest, ALockFileOthersMayNotOpenNamesItsOwner) {
    ASSERT_EQ(geteuid(), 0u) << "the refused account is made by root";
    ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
    std::ofstream(lockPath).close();
    ASSERT_EQ(chmod(lockPath.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            if (setuid(65534) != 0) std::_Exit(2);
            const int attempt = static_cast<int>(lock());
            std::fprintf(stderr, "%d %s\n", attempt, reason.c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^2 " + lockPath + ": Permission denied \\(owned by root\\)\n$");
}

// The board is opened as the tools open it, with its lock in the test's own directory.
class BoardOpenLockTest : public ::testing::Test {
  protected:
    void TearDown() override { emulatedBoardClose(); }
    std::string lockPath() { return emulatedBoardDirectory() + "/rxlog-board-1172-5680.lock"; }
    // Opening the board held by another program leaves these lines on the terminal once the
    // key is pressed: the in-use line, then the one that names the lock file, ending with ending
    // (a pattern).
    void expectHeldBoardLines(const std::string& ending) {
        EXPECT_EXIT(
            {
                headlessOpen();
                BoardDefaults();
                headlessShowKeptLinesAtExit();
                headlessType("k", 3000);
                OpenPcieBoard();
            },
            ::testing::ExitedWithCode(0),
            "^Board In Use By Another Program\nrxlog, boardtool or rxlogctl holds " + lockPath() +
                ending + "\n$");
    }
};

TEST_F(BoardOpenLockTest, TheOpenBoardIsLockedUntilItIsClosed) {
    emulatedBoardOpen();
    EXPECT_FALSE(lockFree(lockPath()));
    ClosePcieBoard();
    EXPECT_TRUE(lockFree(lockPath()));
}

TEST_F(BoardOpenLockTest, ABoardInUseShowsWhoMayHoldItWaitsForAKeyAndEnds) {
    emulatedBoardPrepare();
    pid_t holder = startHolder();
    ASSERT_GT(holder, 0);
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowScreenAtExit();
            headlessType("k", 3000);
            OpenPcieBoard();
        },
        ::testing::ExitedWithCode(0),
        "^Board In Use By Another Program\nrxlog, boardtool or rxlogctl holds ");
    expectHeldBoardLines("");
    endHolder(holder);
    EXPECT_EQ(emulatedBoardTrace(), Lines{}) << "the board was asked for";
}

TEST_F(BoardOpenLockTest, ABoardHeldThroughAnotherAccountsLockFileNamesThatAccount) {
    ASSERT_EQ(geteuid(), 0u) << "only root gives a file to another account";
    emulatedBoardPrepare();
    pid_t holder = startHolder();
    ASSERT_GT(holder, 0);
    ASSERT_EQ(chown(lockPath().c_str(), 65534, 65534), 0);
    expectHeldBoardLines(" \\(owned by nobody\\)");
    endHolder(holder);
}

TEST_F(BoardOpenLockTest, ALockThatCannotBeTakenIsReported) {
    emulatedBoardPrepare();
    std::string missing = emulatedBoardDirectory() + "/missing";
    setenv("RXLOG_LOCK_DIR", missing.c_str(), 1);
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowKeptLinesAtExit();
            headlessType("k", 3000);
            OpenPcieBoard();
        },
        ::testing::ExitedWithCode(0),
        "^Cannot Lock Board\n" + missing +
            "/rxlog-board-1172-5680.lock: No such file or directory\n$");
}

void exitWith(int status) {
    std::exit(status);
}

// A program without a screen: the lines go its own way, nothing waits, its status ends it.
// What the lines find is told too: the board's lock is let go before they show.
void showWithTheLockState(const std::string& line) {
    std::fprintf(stderr, "%s [lock %s]\n", line.c_str(),
                 lockFree(BoardLockPath()) ? "free" : "held");
}

void showEndTime() {
    std::fprintf(stderr, "ended at %lld ms\n", static_cast<long long>(headlessNow()));
}

void openWithoutAScreen() {
    headlessOpen();
    BoardDefaults();
    std::atexit(showEndTime);
    startUpFailureWay = StartUpFailureWay{showWithTheLockState, nullptr, exitWith, 3};
    OpenPcieBoard();
}

TEST_F(BoardOpenLockTest, AProgramWithoutAScreenShowsTheLinesItsWayAndEndsWithItsStatus) {
    emulatedBoardPrepare({"none", "open"});
    EXPECT_EXIT(openWithoutAScreen(), ::testing::ExitedWithCode(3),
                "^Cannot Open Selected Device \\[lock free\\]\n"
                "failure injected by PCIACCESS_EMU_FAIL=open \\[lock free\\]\nended at 0 ms\n$");
    Lines trace = emulatedBoardTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "CALL Close -> 0");
}

// The board opened through a library that writes down every call made to it, and whether the
// board's lock was held at that moment.
class RecordingLibraryTest : public BoardLockTest {
  protected:
    void SetUp() override {
        BoardLockTest::SetUp();
        callsPath = directory + "/calls";
        setenv("STUB_ACCESS_CALLS", callsPath.c_str(), 1);
        setenv("STUB_ACCESS_LOCK", lockPath.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("STUB_ACCESS_CALLS");
        unsetenv("STUB_ACCESS_LOCK");
        BoardLockTest::TearDown();
    }

    std::string callsPath;
};

Lines linesOf(const std::string& path) {
    Lines lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// On a fresh headless console.
void openThroughTheRecordingLibrary() {
    headlessType("k", 3000);
    SetProgramDirectory(STUB_LIBRARIES "/recording");
    OpenPcieBoard();
}

TEST_F(RecordingLibraryTest, ABoardInUseIsNeverAskedForNotEvenClosed) {
    pid_t holder = startHolder();
    ASSERT_GT(holder, 0);
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowKeptLinesAtExit();
            openThroughTheRecordingLibrary();
        },
        ::testing::ExitedWithCode(0), "^Board In Use By Another Program\n");
    endHolder(holder);
    EXPECT_EQ(linesOf(callsPath), Lines{});
}

// What the failure lines find when they show: the calls made so far, and the lock's state.
void showWithTheCallsSoFar(const std::string& line) {
    std::string calls;
    for (const std::string& call : linesOf(std::getenv("STUB_ACCESS_CALLS")))
        calls += call + "; ";
    std::fprintf(stderr, "%s [%slock %s]\n", line.c_str(), calls.c_str(),
                 lockFree(BoardLockPath()) ? "free" : "held");
}

void openWithoutAScreenThroughTheRecordingLibrary() {
    headlessOpen();
    BoardDefaults();
    startUpFailureWay = StartUpFailureWay{showWithTheCallsSoFar, nullptr, exitWith, 3};
    openThroughTheRecordingLibrary();
}

// The board is let go before the line shows (and so before any wait for a key): the library
// is closed first, while the lock is still this program's, and the lock is released after.
TEST_F(RecordingLibraryTest, AFailedOpenClosesTheLibraryBeforeTheLockAndTheLine) {
    EXPECT_EXIT(openWithoutAScreenThroughTheRecordingLibrary(), ::testing::ExitedWithCode(3),
                "^Cannot Open Selected Device \\[InitPCIAccess \\(lock held\\); Close \\(lock "
                "held\\); lock free\\]\n$");
}

// On the screen the line waits for a key; the library was closed before the wait.
TEST_F(RecordingLibraryTest, AFailedOpenOnTheScreenHasClosedTheLibraryAtTheWait) {
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            SetProgramDirectory(STUB_LIBRARIES "/recording");
            // No key ever comes: the wait ends the test's process by its stall limit.
            headlessSetStallLimit(100);
            try {
                OpenPcieBoard();
            } catch (const std::runtime_error&) {
                showWithTheCallsSoFar("waiting");
                std::_Exit(4);
            }
        },
        ::testing::ExitedWithCode(4),
        "^waiting \\[InitPCIAccess \\(lock held\\); Close \\(lock held\\); lock "
        "free\\]\n$");
}

}  // namespace
