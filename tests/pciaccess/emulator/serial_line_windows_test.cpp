// The serial line on Windows: files, what is refused, and COM ports. The COM port tests need
// a pair of ports joined like a null-modem cable (what is written to the second arrives at the
// first), named in PCIACCESS_TEST_COM_PAIR ("COM40 COM41"); com_port_pair_under_wine.sh gives
// them to a run under Wine, and they skip without it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "pciaccess/emulator/rx_logger.h"
#include "pciaccess/emulator/serial_source.h"
#include "tests/pciaccess/emulator/serial_source_fixture.h"

namespace {

TEST_F(SerialSourceTest, MissingPortOrFileIsRefusedWithTheReason) {
    for (std::string source : {std::string("COM199"), dir.path + "\\absent"}) {
        std::string reason;
        EXPECT_FALSE(serialOpen(source, reason)) << source;
        EXPECT_NE(reason.find("cannot open the serial source " + source + ": "), std::string::npos)
            << reason;
    }
}

TEST_F(SerialSourceTest, DevicesThatAreNoSerialPortAreRefused) {
    std::string reason;
    EXPECT_FALSE(serialOpen("NUL", reason));
    EXPECT_NE(reason.find("NUL is neither a file nor a serial port"), std::string::npos) << reason;
}

class ComPortTest : public SerialSourceTest {
  protected:
    void SetUp() override {
        const char* pair = std::getenv("PCIACCESS_TEST_COM_PAIR");
        if (!pair) GTEST_SKIP() << "no COM port pair in PCIACCESS_TEST_COM_PAIR";
        std::istringstream(pair) >> port >> otherEnd;
        std::string device = "\\\\.\\" + otherEnd;
        writer = CreateFileA(device.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE) << otherEnd;
    }
    void TearDown() override {
        SerialSourceTest::TearDown();
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    }
    void send(const std::string& bytes) {
        DWORD written = 0;
        ASSERT_TRUE(
            WriteFile(writer, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        ASSERT_EQ(written, bytes.size());
    }
    std::string port;
    std::string otherEnd;
    HANDLE writer = INVALID_HANDLE_VALUE;
};

TEST_F(ComPortTest, PortIsReadRawAndWithoutWaiting) {
    open(port + ":");  // as DOS wrote it
    EXPECT_EQ(receive(10), "") << "nothing sent yet, and the read does not wait for it";
    std::string bytes("line\r\n\x03\x11\x13\x1A\x7F\x80\xFF\0end", 17);
    send(bytes);
    EXPECT_EQ(receiveSoon(bytes.size()), bytes);
}

// The logger's divisor sets the port's rate: 250 gives 500000 baud. The run checks the rate
// the port was left at from outside.
TEST_F(ComPortTest, PortFollowsTheLoggersBaudRate) {
    open(port);
    rxLoggerPowerUp(0);
    rxLoggerSelect(RegCntDivLo, 0);
    rxLoggerWriteData(250, 0);
    rxLoggerSelect(RegCntDivHi, 0);
    rxLoggerWriteData(0, 0);
    send("after");
    EXPECT_EQ(receiveSoon(5), "after");
}

}  // namespace
