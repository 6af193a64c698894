/*
 * Checks a source of serial bytes that is opened by a string: a built-in generator, a silent line,
 * or the path of a file, FIFO or terminal. The tests hold no handle: serialOpen sets the source
 * that serialReceive, serialDiscard and serialSetBaud then act on, and the fixture's TearDown
 * closes it. Each test puts known bytes into the far end, or relies on the generator's fixed line
 * format, and compares what receive() returns. The pseudo-terminal tests also read the terminal's
 * settings back through a second descriptor.
 */
#include "pciaccess/serial_source.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/pciaccess/test_files.h"

namespace {

// At ten bits a byte with start and stop bits, 115200 baud is 11520 bytes a second, about 86805 ns
// each, rounded here to 86800.
constexpr uint64_t NsPerByte = 86800;  // 115200 baud

// The string is cut to the count received, so an empty result means that no byte was waiting.
std::string receive(size_t max) {
    std::string bytes(max, '\0');
    size_t got = serialReceive(reinterpret_cast<uint8_t*>(bytes.data()), max, 0, NsPerByte);
    bytes.resize(got);
    return bytes;
}

class SerialSourceTest : public ::testing::Test {
  protected:
    void open(const std::string& source) {
        std::string reason;
        // A failed ASSERT leaves this helper but not the test that called it, so the test's later
        // checks still run and may fail too.
        ASSERT_TRUE(serialOpen(source, reason)) << reason;
    }
    void TearDown() override { serialClose(); }
    TempDir dir;
};

TEST_F(SerialSourceTest, GeneratorSendsNumberedTimestampedLinesOf64Bytes) {
    open("generator");
    std::string text = receive(64 * 3);
    std::regex line(
        R"(\d\d:[0-5]\d:[0-5]\d\.\d{3} RX line (\d{7}): emulated board, generator source\r\n)");
    for (int i = 0; i < 3; ++i) {
        std::smatch match;
        std::string one = text.substr(64 * i, 64);
        ASSERT_TRUE(std::regex_match(one, match, line)) << one;
        // Numbering starts at 0 with the first line after the open.
        EXPECT_EQ(std::stoi(match[1]), i);
    }
}

TEST_F(SerialSourceTest, GeneratorLinesCarryTheTimeOfTheirFirstByte) {
    open("generator");
    uint8_t bytes[128];
    // 15625000 ns a byte makes a 64-byte line last exactly one second, so the second stamp differs
    // by one second and keeps its milliseconds.
    uint64_t slow = 1000000000 / 64;  // one line a second
    serialReceive(bytes, 128, 0, slow);
    std::string first(reinterpret_cast<char*>(bytes), 12);
    std::string second(reinterpret_cast<char*>(bytes) + 64, 12);
    EXPECT_EQ(first.substr(9), second.substr(9)) << "same milliseconds";
    int firstSecond = std::stoi(first.substr(6, 2));
    // The remainder covers a run that crosses a minute, where second 59 is followed by 0.
    EXPECT_EQ(std::stoi(second.substr(6, 2)), (firstSecond + 1) % 60);
}

TEST_F(SerialSourceTest, GeneratorDiscardSkipsAheadInTheStream) {
    open("generator");
    receive(10);
    EXPECT_EQ(serialDiscard(64 * 1000 - 10), 64u * 1000 - 10);
    EXPECT_EQ(receive(64).substr(12, 17), " RX line 0001000:");
}

TEST_F(SerialSourceTest, SilentLineSendsNothing) {
    open("none");
    EXPECT_EQ(receive(100), "");
    EXPECT_EQ(serialDiscard(100), 0u);
}

TEST_F(SerialSourceTest, FileIsSentOnceAndCannotBeSkipped) {
    std::string bytes = patternBytes(1000);
    writeWholeFile(dir.path + "/capture.bin", bytes);
    open(dir.path + "/capture.bin");
    // The refused skip must not move the position either: the next receive still starts at byte 0.
    EXPECT_EQ(serialDiscard(500), 0u);
    EXPECT_EQ(receive(600), bytes.substr(0, 600));
    EXPECT_EQ(receive(600), bytes.substr(600));
    EXPECT_EQ(receive(600), "");
}

TEST_F(SerialSourceTest, FifoDeliversWhatItsWriterSent) {
    std::string path = dir.path + "/line";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    open(path);
    EXPECT_EQ(receive(10), "") << "no writer yet";
    // Opening a FIFO for writing with O_NONBLOCK fails while nobody reads it, so success also
    // shows that the source holds its reading end open.
    int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(receive(10), "");
    // The count is given because the data contains a zero byte, which must arrive like the others.
    ASSERT_EQ(write(writer, "abc\0\xFF", 5), 5);
    EXPECT_EQ(receive(3), "abc");
    EXPECT_EQ(receive(10), std::string("\0\xFF", 2));
    close(writer);
}

// A pseudo-terminal: the test holds the master side, the source opens the slave by name.
class PtyTest : public SerialSourceTest {
  protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = ptsname(master);
    }
    void TearDown() override {
        // The source lets go of the slave before the master is closed.
        SerialSourceTest::TearDown();
        close(master);
    }
    // Waits briefly for the line discipline to pass the bytes on.
    std::string receiveSoon(size_t count) {
        std::string got;
        // Gives up after 200 tries about a millisecond apart and returns what has come, so missing
        // bytes fail the caller's comparison instead of hanging the test.
        for (int i = 0; i < 200 && got.size() < count; ++i) {
            got += receive(count - got.size());
            if (got.size() < count) usleep(1000);
        }
        return got;
    }
    int master = -1;
    std::string slave;
};

TEST_F(PtyTest, PseudoTerminalIsReadRaw) {
    open(slave);
    // A terminal in its usual mode would act on these: carriage return, interrupt (03), suspend
    // (1A) and erase (7F). They arrive unchanged only in raw mode.
    std::string bytes("line\r\n\x03\x1A\x7F\0end", 12);
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), 12);
    EXPECT_EQ(receiveSoon(12), bytes);
}

TEST_F(PtyTest, TtyFollowsTheBaudRateIncludingOddRates) {
    open(slave);
    // 65537 has no Bxxx constant, so it can only be set and read back as a number, through
    // termios2.
    for (uint32_t baud : {9600u, 65537u}) {
        serialSetBaud(baud);
        // The settings belong to the terminal and not to a descriptor, so this second one sees
        // what the source has set.
        int probe = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(probe, 0);
        termios2 settings{};
        ASSERT_EQ(ioctl(probe, TCGETS2, &settings), 0);
        close(probe);
        EXPECT_EQ(settings.c_ispeed, baud);
        EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(settings.c_lflag & ICANON, 0u);
    }
}

TEST_F(SerialSourceTest, MissingPathIsRefusedWithTheReason) {
    std::string reason;
    EXPECT_FALSE(serialOpen(dir.path + "/absent", reason));
    EXPECT_NE(reason.find("absent"), std::string::npos) << reason;
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
}

}  // namespace
