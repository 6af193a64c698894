// The serial line on Linux: FIFOs and ttys (a pseudo-terminal standing for a serial port).
#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "pciaccess/emulator/serial_source.h"
#include "tests/pciaccess/emulator/serial_source_fixture.h"

namespace {

// The source opens the FIFO before anyone writes to it, so the first empty read shows that a
// missing writer counts as silence, not as an error.
TEST_F(SerialSourceTest, FifoDeliversWhatItsWriterSent) {
    std::string path = dir.path + "/line";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    open(path);
    EXPECT_EQ(receive(10), "") << "no writer yet";
    // With O_NONBLOCK, opening a FIFO for writing fails at once with ENXIO when nobody holds the
    // read end. Success here therefore shows that the source has it open, and the test cannot
    // hang.
    int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(receive(10), "");
    ASSERT_EQ(write(writer, "abc\0\xFF", 5), 5);
    EXPECT_EQ(receiveSoon(3), "abc");
    // The earlier call asked for three bytes only, so the NUL and FFh are still waiting. The
    // explicit length keeps the NUL from ending the expected string.
    EXPECT_EQ(receiveSoon(2), std::string("\0\xFF", 2));
    close(writer);
}

// A pseudo-terminal: the test holds the master side, the source opens the slave by name.
class PtyTest : public SerialSourceTest {
  protected:
    void SetUp() override {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // The slave can be opened only after grantpt and unlockpt, so both run before its name is
        // handed out.
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = ptsname(master);
    }
    void TearDown() override {
        // The source lets go of the slave before the master closes, so it does not see a hangup
        // while still listening.
        SerialSourceTest::TearDown();
        close(master);
    }
    int master = -1;
    std::string slave;
};

TEST_F(PtyTest, PseudoTerminalIsReadRaw) {
    open(slave);
    // A tty in its default mode would turn CR into LF, take 03h and 1Ah as signals, treat 7Fh as
    // erase and hold input back until a line ends. Getting the same bytes back shows that all of
    // this is off.
    std::string bytes("line\r\n\x03\x1A\x7F\0end", 12);
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), 12);
    EXPECT_EQ(receiveSoon(12), bytes);
}

TEST_F(PtyTest, TtyFollowsTheBaudRateIncludingOddRates) {
    open(slave);
    // 65537 has no B constant in termios, so it can be set only as a plain number through
    // termios2.
    for (uint32_t baud : {9600u, 65537u}) {
        serialSetBaud(baud);
        // Settings belong to the tty and not to a descriptor, so a second open sees what the
        // source has set.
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
