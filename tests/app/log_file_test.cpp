/*
 * Checks the log header and SaveLog() on an emulated board, on success and when the file cannot be
 * written. A save reads the captured bytes through the board's registers, writes a 51-byte header
 * and LogBytes of data to a temporary file, and puts that in place of the log. Tests look at the
 * file, the recorded board accesses, any temporary files left and the alert on row 24. The
 * program's own getentropy() lets the planted-link tests choose the temporary names in advance.
 */
#include "app/log_file.h"
#include "app/rx_menu.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/rx_window.h"
#include "tests/app/save_log_fixture.h"
#include "tests/board/emulated_board.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"

namespace {

namespace fs = std::filesystem;

// The save takes its temporary names from getentropy(). A test may script the random bytes:
// each call then fills its buffer with the next scripted byte, so the test knows the names
// the save will try and can plant files there first.
std::deque<unsigned char> scriptedEntropy;
int entropyCalls = 0;

}  // namespace

// Defined outside the unnamed namespace and with C linkage, so that the linker resolves the save's
// calls to this function instead of the C library's.
extern "C" int getentropy(void* buffer, size_t length) {
    ++entropyCalls;
    // With no script the bytes come from the kernel by a direct system call, since calling
    // getentropy() here would recurse. A short transfer counts as failure.
    if (scriptedEntropy.empty())
        return syscall(SYS_getrandom, buffer, length, 0) == static_cast<long>(length) ? 0 : -1;
    // One scripted byte fills the whole buffer, so each call uses up one entry and gives one
    // predictable name.
    std::memset(buffer, scriptedEntropy.front(), length);
    scriptedEntropy.pop_front();
    return 0;
}

namespace {

TEST(LogHeaderTest, DateTimeAndCountText) {
    std::tm at{};
    // std::tm counts years from 1900 and months from 0, so month 2 is printed as 03.
    at.tm_year = 2026 - 1900;
    at.tm_mon = 2;
    at.tm_mday = 7;
    at.tm_hour = 9;
    at.tm_min = 5;
    at.tm_sec = 3;
    std::string header = LogHeader(at, 0x0123);
    EXPECT_EQ(header, "Serial Line Log 03-07-2026 09:05:03 RdCnt=0/00291\r\n");
    EXPECT_EQ(header.size(), 51u);
    // The top bit is printed as the flag before the slash and the rest as a decimal count: 0x8000
    // gives 1/00000, and 0x0123 above gives 0/00291. Offset 35 is the space after the time.
    EXPECT_EQ(LogHeader(at, 0x8000).substr(35), " RdCnt=1/00000\r\n");
}

class SaveLogTest : public SaveLogFixture {
  protected:
    // The capture that openWithEveryByte() sets up: each byte value once, in order, then zeros up
    // to LogBytes. It includes 0, CR and LF, which a text-mode write or a string function could
    // alter.
    std::string expectedLog() {
        std::string log;
        for (int i = 0; i < 256; ++i)
            log += static_cast<char>(i);
        return log + std::string(LogBytes - 256, '\0');
    }
};

TEST_F(SaveLogTest, WritesTheHeaderAndTheCapturedBytesUnchanged) {
    openWithEveryByte();
    SaveLog(0x03);
    std::string file = readFile(logPath);
    // 51 header bytes plus 8192 data bytes.
    ASSERT_EQ(file.size(), 8243u);
    EXPECT_TRUE(std::regex_match(
        file.substr(0, 51),
        std::regex(R"(Serial Line Log \d\d-\d\d-\d{4} \d\d:\d\d:\d\d RdCnt=0/00256\r\n)")))
        << file.substr(0, 51);
    EXPECT_EQ(file.substr(51), expectedLog());
    EXPECT_EQ(headlessRow(24), std::string(80, ' '));  // a good save shows nothing
}

TEST_F(SaveLogTest, ReadsEveryByteAndRestoresTheMode) {
    openWithEveryByte();
    SaveLog(0x03);
    std::vector<std::string> accesses = emulatedBoardAccesses();
    // Nine accesses prepare the read, one read follows per log byte, and two put the mode back.
    // Data byte i is therefore access 9 + i.
    ASSERT_EQ(accesses.size(), 9u + 8192u + 2u);
    // The mode passed in, 03, is written with 10h added for the time of the read; the last two
    // accesses restore the plain 03.
    EXPECT_EQ(accesses[1], "W 1B350 13");
    EXPECT_EQ(accesses[8], "W 1B351 3B");
    EXPECT_EQ(accesses[9 + 10], "R 1B350 0A");
    EXPECT_EQ(accesses[9 + 13], "R 1B350 0D");
    EXPECT_EQ(accesses[9 + 255], "R 1B350 FF");
    EXPECT_EQ(accesses[accesses.size() - 2], "W 1B351 3A");
    EXPECT_EQ(accesses.back(), "W 1B350 03");
}

TEST_F(SaveLogTest, SecondSaveReplacesTheFirst) {
    openWithEveryByte();
    SaveLog(0);
    ResetWriteCounter();
    SaveLog(0);
    std::string file = readFile(logPath);
    EXPECT_EQ(file.size(), 8243u);
    // Offset 42 is just past "RdCnt=". Both logs have the same length, so only the count and the
    // data show that the second replaced the first.
    EXPECT_EQ(file.substr(42, 9), "0/00000\r\n");
    EXPECT_EQ(file.substr(51), std::string(LogBytes, '\0'));
    EXPECT_EQ(partialFiles(), std::vector<std::string>{});
}

TEST_F(SaveLogTest, LogNameTakenByADirectoryIsReportedAndTheModeRestored) {
    openWithEveryByte();
    fs::create_directory(logPath);
    // The key must be queued before the save, because the alert blocks until one arrives.
    headlessType("k");
    SaveLog(0x04);
    EXPECT_TRUE(fs::is_directory(logPath));
    std::vector<std::string> accesses = emulatedBoardAccesses();
    EXPECT_EQ(accesses.size(), 9u + 8192u + 2u);
    EXPECT_EQ(accesses.back(), "W 1B350 04");
    EXPECT_EQ(headlessPendingKeys(), 0) << "the alert waited for the key";
    EXPECT_EQ(partialFiles(), std::vector<std::string>{});
}

TEST_F(SaveLogTest, FailureMessageNamesTheFileAndTheReason) {
    openWithEveryByte();
    fs::create_directory(logPath);
    // With no key queued, the wait at the alert hits this limit and throws. That leaves the alert
    // on the screen to be examined.
    headlessSetStallLimit(100);
    EXPECT_THROW(SaveLog(0), std::runtime_error);  // the alert is still waiting for a key
    EXPECT_EQ(headlessText(24, 2, 40), " SerLog.txt not saved: Is a directory   ");
    EXPECT_EQ(headlessBg(24, 2), LightRed);
    EXPECT_EQ(headlessFg(24, 2), White);
}

TEST_F(SaveLogTest, WriteFailingMidwayKeepsThePreviousLog) {
    openWithEveryByte();
    SaveLog(0x01);
    std::string previous = readFile(logPath);
    ASSERT_EQ(previous.size(), 8243u);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again afterwards. At 4096 bytes it stops
    // the 8243-byte log partway.
    small.rlim_cur = 4096;
    // Going over the limit raises SIGXFSZ, which would end the process by default. Ignored, it
    // lets the write fail with an error that the save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    headlessType("k");
    SaveLog(0x01);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(readFile(logPath), previous);
    EXPECT_EQ(emulatedBoardAccesses().back(), "W 1B350 01");
    EXPECT_EQ(headlessPendingKeys(), 0) << "the failure was shown";
    EXPECT_EQ(partialFiles(), std::vector<std::string>{});
}

// The name of the save's temporary file for random bytes that all equal fill.
std::string temporaryName(unsigned char fill) {
    // Two hex digits and the terminator. Eight equal bytes give sixteen digits, so 0x11 yields
    // "1111111111111111" between the log's name and ".tmp".
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", fill);
    std::string digits;
    for (int i = 0; i < 8; ++i)
        digits += hex;
    return std::string(LogFileName) + "." + digits + ".tmp";
}

// The tool as root on a real board, its folder writable by every account (the board is
// opened first: the library is not taken from such a folder), and a file elsewhere on the
// system that a planted link points at.
enum class Link { Symbolic, Hard };

class PlantedLinkTest : public SaveLogTest, public ::testing::WithParamInterface<Link> {
  protected:
    void SetUp() override {
        ASSERT_EQ(geteuid(), 0u) << "the tool runs as root on a real board";
        // mkdtemp() replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/rxlog_elsewhere_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        elsewhere = pattern;
        target = elsewhere / "precious";
        std::ofstream(target) << Precious;
        openWithEveryByte();
        ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
        // Counting starts here so that calls made during the setup do not add to the save's own.
        entropyCalls = 0;
    }
    void TearDown() override {
        // Unused script entries would otherwise decide the random bytes of later tests.
        scriptedEntropy.clear();
        fs::remove_all(elsewhere);
        SaveLogTest::TearDown();
    }

    // Writing through either kind of link would change the target. A hard link also needs both
    // folders on one file system.
    void plant(const std::string& name) {
        if (GetParam() == Link::Symbolic)
            fs::create_symlink(target, dir / name);
        else
            fs::create_hard_link(target, dir / name);
    }
    // The planted name still holds its link to the target.
    bool stillPlanted(const std::string& name) {
        // The symbolic link is read without being followed; the hard link is recognised by both
        // names being the same file.
        fs::path planted = dir / name;
        return GetParam() == Link::Symbolic ? fs::read_symlink(planted) == target
                                            : fs::equivalent(planted, target);
    }

    static constexpr const char* Precious = "a file the save must never write\n";
    fs::path elsewhere;
    fs::path target;
};

TEST_P(PlantedLinkTest, LinksAtEveryNameTheSaveWritesRedirectNothing) {
    // The name the save once used, three of the names it will try, and the log itself.
    std::vector<std::string> temporary = {
        std::string(LogFileName) + "." + std::to_string(getpid()) + ".tmp", temporaryName(0x11),
        temporaryName(0x22), temporaryName(0x33)};
    for (const std::string& name : temporary)
        plant(name);
    plant(LogFileName);
    // The first three names are taken, so the fourth draw, 0x44, gives the first free one.
    scriptedEntropy = {0x11, 0x22, 0x33, 0x44};
    SaveLog(0x03);
    EXPECT_TRUE(readFile(target) == Precious) << "the file a planted link points at was written";
    EXPECT_EQ(entropyCalls, 4) << "each name already taken is given up for another";
    EXPECT_EQ(headlessRow(24), std::string(80, ' ')) << "the save succeeded";
    // symlink_status() does not follow links, so a link still in the log's place would show. The
    // link count of 1 likewise rules out a second name for the target.
    ASSERT_EQ(fs::symlink_status(logPath).type(), fs::file_type::regular);
    EXPECT_EQ(fs::hard_link_count(logPath), 1u);
    std::string file = readFile(logPath);
    ASSERT_EQ(file.size(), 8243u);
    EXPECT_EQ(file.substr(51), expectedLog());
    for (const std::string& name : temporary)
        EXPECT_TRUE(stillPlanted(name)) << name;
    std::vector<std::string> left = partialFiles();
    // Directory listings come in no fixed order, so both lists are sorted before comparing.
    std::sort(left.begin(), left.end());
    std::sort(temporary.begin(), temporary.end());
    EXPECT_EQ(left, temporary) << "nothing of the save's own is left behind";
}

TEST_P(PlantedLinkTest, EveryNameTakenShowsTheAlertAndKeepsThePreviousLog) {
    SaveLog(0x01);
    std::string previous = readFile(logPath);
    ASSERT_EQ(previous.size(), 8243u);
    plant(temporaryName(0x55));
    // Each try produces the same taken name. The script has to outlast the save's tries, because
    // an empty one falls back to real random bytes and a free name.
    scriptedEntropy.assign(1000, 0x55);
    headlessSetStallLimit(100);
    EXPECT_THROW(SaveLog(0x01), std::runtime_error);  // the alert is still waiting for a key
    EXPECT_EQ(headlessText(24, 2, 34), " SerLog.txt not saved: File exists");
    EXPECT_TRUE(readFile(target) == Precious) << "the file a planted link points at was written";
    EXPECT_EQ(readFile(logPath), previous);
    EXPECT_TRUE(stillPlanted(temporaryName(0x55)));
    EXPECT_EQ(emulatedBoardAccesses().back(), "W 1B350 01");
}

INSTANTIATE_TEST_SUITE_P(Links, PlantedLinkTest, ::testing::Values(Link::Symbolic, Link::Hard),
                         [](const auto& param) {
                             // The returned text becomes part of the test's name, where googletest
                             // accepts only letters, digits and underscores.
                             return param.param == Link::Symbolic ? "Symbolic" : "Hard";
                         });

TEST_F(SaveLogTest, HomeAtTheFailureAlertEndsTheProgram) {
    openWithEveryByte();
    fs::create_directory(logPath);
    // The block runs in a child process, so the exit does not end the test run, and the Home key
    // is queued only in the child.
    EXPECT_EXIT(
        {
            headlessKey(KeyHome);
            SaveLog(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
