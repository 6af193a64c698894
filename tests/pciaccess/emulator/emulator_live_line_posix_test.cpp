// The emulated board hears a live line (a pseudo-terminal standing for a serial port) while the
// tool leaves the board alone, as a board captures whether or not anyone reads it.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

#include "tests/pciaccess/emulator/emulator_fixture.h"
#include "tests/pciaccess/test_files.h"
#include "tests/pciaccess/test_platform.h"
#include "tests/support/line_read_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t threadCount() {
    auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

// The test holds the pseudo-terminal's master side; the emulator listens to the slave.
class LiveLineTest : public EmulatorTest {
  protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        setSetting("PCIACCESS_EMU_SERIAL", ptsname(master));
    }
    void TearDown() override {
        EmulatorTest::TearDown();
        close(master);
    }

    // Writes all bytes into the line unless the line stops taking them for a second; true
    // when all went in.
    bool send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            pollfd writable{master, POLLOUT, 0};
            if (poll(&writable, 1, 1000) != 1) return false;
            ssize_t n = write(master, bytes.data() + sent, bytes.size() - sent);
            if (n < 0 && errno != EAGAIN) return false;
            if (n > 0) sent += static_cast<size_t>(n);
        }
        return true;
    }

    void waitUntilHeard() { waitUntilLineRead(ptsname(master)); }

    // What the tool's save does: copy, counter word, 8192 log bytes, mode back.
    uint16_t readOut(std::string& log) {
        writeRegister(0x3A, 0x10);
        writeRegister(0x3B, 0x01);
        uint16_t count = static_cast<uint16_t>(readRegister(0x38) | readRegister(0x39) << 8);
        board[RxIndex] = 0x3B;
        log.clear();
        for (int i = 0; i < 8192; ++i)
            log += static_cast<char>(board[RxData]);
        writeRegister(0x3A, 0x00);
        return count;
    }

    int master = -1;
};

class UntouchedLiveLineTest : public LiveLineTest, public ::testing::WithParamInterface<size_t> {};

// 20000 bytes, and 100000: more than the emulator queues between two accesses, so that the
// oldest are counted without their values.
TEST_P(UntouchedLiveLineTest, BytesSentWhileNobodyTouchesTheBoardAreAllCounted) {
    size_t sent = GetParam();
    openAndMap();
    std::string line = patternBytes(sent);
    EXPECT_TRUE(send(line)) << "the writer was held up while the board was left alone";
    waitUntilHeard();
    std::string log;
    EXPECT_EQ(readOut(log), 0x8000 | (sent & 0x7FFF));
    EXPECT_TRUE(log == line.substr(sent - 8192)) << "the ring holds the last 8192 bytes sent";
}

INSTANTIATE_TEST_SUITE_P(Sizes, UntouchedLiveLineTest, ::testing::Values(20000, 100000));

TEST_F(LiveLineTest, BytesThatArriveDuringAReadOutWaitForItsEnd) {
    openAndMap();
    ASSERT_TRUE(send(std::string(100, 'a')));
    waitUntilHeard();
    writeRegister(0x3A, 0x10);
    ASSERT_TRUE(send(std::string(50, 'b')));
    waitUntilHeard();
    writeRegister(0x3B, 0x01);
    EXPECT_EQ(readRegister(0x38), 100) << "capture pauses while the transfer bit is up";
    writeRegister(0x3A, 0x00);
    std::string log;
    EXPECT_EQ(readOut(log), 150);
    EXPECT_EQ(log.substr(0, 151), std::string(100, 'a') + std::string(50, 'b') + '\0');
}

// The board kept in a file holds what the line delivered up to the close, touched or not.
TEST_F(LiveLineTest, ABoardKeptInAFileHoldsWhatArrivedUpToItsClose) {
    setSetting("PCIACCESS_EMU_BOARD", dir.path + "/board");
    openAndMap();
    ASSERT_TRUE(send(std::string(500, 'k')));
    waitUntilHeard();
    closeBoard();
    setSetting("PCIACCESS_EMU_SERIAL", "none");
    openAndMap();
    std::string log;
    EXPECT_EQ(readOut(log), 500);
    EXPECT_EQ(log.substr(0, 501), std::string(500, 'k') + '\0');
}

TEST_F(LiveLineTest, ClosingTheBoardEndsTheListener) {
    size_t threads = threadCount();
    openAndMap();
    EXPECT_EQ(threadCount(), threads + 1);
    auto start = Clock::now();
    closeBoard();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(threadCount(), threads);
}

}  // namespace
