/*
 * Drives the serial receive logger through its index and data registers on a clock that moves only
 * when a test adds to now. A test opens a line, powers the logger up, sets a divisor, lets byte
 * times pass, then copies the write counter to the read counter and reads the count and the ring.
 * Each call gets the current time, so captures are checked to the nanosecond without waiting. The
 * line's known bytes show which part of it the ring holds.
 */
#include "pciaccess/emulator/rx_logger.h"

#include <gtest/gtest.h>

#include <string>

#include "pciaccess/emulator/serial_source.h"
#include "tests/pciaccess/test_files.h"

namespace {

constexpr uint64_t StartNs = 1000000000;

// The logger on a virtual clock, listening to a file of known bytes.
class RxLoggerTest : public ::testing::Test {
  protected:
    // The line is opened before power-up, and both happen at the same now, so the first byte is
    // due one byte time later.
    void listen(const std::string& bytes) {
        std::string path = dir.path + "/line";
        writeWholeFile(path, bytes);
        std::string reason;
        ASSERT_TRUE(serialOpen(path, reason)) << reason;
        rxLoggerPowerUp(now);
    }
    void TearDown() override { serialClose(); }

    // Select and data share one now, so register accesses take no line time.
    void write(uint8_t index, uint8_t value) {
        rxLoggerSelect(index, now);
        rxLoggerWriteData(value, now);
    }
    uint8_t read(uint8_t index) {
        rxLoggerSelect(index, now);
        return rxLoggerReadData(now);
    }
    void setDivisor(uint16_t divisor) {
        // The 16-bit divisor goes in as two bytes: 13021 is 32DDh, so DDh and then 32h. Reading
        // the same two registers gives the read counter, not the divisor.
        write(RegCntDivLo, static_cast<uint8_t>(divisor));
        write(RegCntDivHi, static_cast<uint8_t>(divisor >> 8));
    }
    // Lets n bytes' time pass on the line at the divisor set.
    void pass(uint64_t bytes, uint16_t divisor) { now += bytes * 80 * divisor; }
    uint16_t copyAndReadCount() {
        // Without this command the two reads would return the count of the previous copy.
        write(RegCmdLog, CmdWrToRd);
        return static_cast<uint16_t>(read(RegCntDivLo) | read(RegCntDivHi) << 8);
    }
    std::string readOut() {
        rxLoggerSelect(RegCmdLog, now);
        std::string bytes;
        // Exactly one turn of the ring, so a second read-out starts at the same byte again.
        for (uint32_t i = 0; i < RxRingSize; ++i)
            bytes += static_cast<char>(rxLoggerReadData(now));
        return bytes;
    }

    TempDir dir;
    uint64_t now = StartNs;
};

struct RateCase {
    uint16_t divisor;
    uint64_t bytes;
};

void PrintTo(const RateCase& rate, std::ostream* out) {
    *out << "divisor " << rate.divisor << ", " << rate.bytes << " bytes";
}

class RxLoggerRateTest : public RxLoggerTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RxLoggerRateTest, CapturesOneByteEveryTenBitTimesOfTheDivisor) {
    auto [divisor, bytes] = GetParam();
    listen(patternBytes(40000));
    setDivisor(divisor);
    // A byte takes 80 * divisor ns, ten bits of 8 * divisor ns each. With divisor 1085, 100 bytes
    // take 8,680,000 ns; one nanosecond earlier the count must still be 99. That early copy must
    // not disturb the byte still arriving.
    now += bytes * 80 * divisor - 1;
    EXPECT_EQ(copyAndReadCount(), bytes - 1);
    now += 1;
    EXPECT_EQ(copyAndReadCount(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Divisors, RxLoggerRateTest,
                         ::testing::Values(RateCase{13021, 3}, RateCase{1085, 100},
                                           RateCase{136, 5000}, RateCase{1, 7}));

TEST_F(RxLoggerTest, PowersUpAtNineThousandSixHundredBaud) {
    listen(patternBytes(100));
    // No divisor is written here, so the count depends on the one power-up left.
    pass(9, PowerUpDivisor);
    EXPECT_EQ(copyAndReadCount(), 9);
}

TEST_F(RxLoggerTest, CounterWordIsTheReadCounterUntilTheNextCopy) {
    listen(patternBytes(1000));
    setDivisor(1085);
    pass(40, 1085);
    EXPECT_EQ(copyAndReadCount(), 40);
    pass(60, 1085);
    // The write counter is at 100 by now, but the register still shows the copied 40.
    EXPECT_EQ(read(RegCntDivLo), 40);
    EXPECT_EQ(copyAndReadCount(), 100);
}

TEST_F(RxLoggerTest, ReadOutBeforeTheRingWrapsGivesTheBytesThenZeros) {
    std::string line = patternBytes(300);
    listen(line);
    setDivisor(136);
    pass(300, 136);
    EXPECT_EQ(copyAndReadCount(), 300);
    EXPECT_EQ(readOut(), line + std::string(RxRingSize - 300, '\0'));
}

TEST_F(RxLoggerTest, WrappedRingReadsFromOldestToNewestWithTheWrapFlag) {
    std::string line = patternBytes(10000);
    listen(line);
    setDivisor(136);
    pass(8191, 136);
    EXPECT_EQ(copyAndReadCount(), 8191);
    pass(1, 136);
    // Byte 8192 fills the last cell and sets bit 15, so the word reads A000h. One byte earlier the
    // flag was still clear.
    EXPECT_EQ(copyAndReadCount(), 0x8000 | 8192);
    pass(10000 - 8192, 136);
    EXPECT_EQ(copyAndReadCount(), 0x8000 | 10000);
    // The ring holds the last 8192 bytes, so the oldest is byte 10000 - 8192 = 1808.
    EXPECT_EQ(readOut(), line.substr(10000 - RxRingSize));
    EXPECT_EQ(readOut(), line.substr(10000 - RxRingSize)) << "reads go round the ring again";
}

// In ring order a read-out starts at the ring's first cell: before the wrap as oldest first,
// after it the cell count mod 8192 holds the oldest byte.
TEST_F(RxLoggerTest, RingOrderReadsFromTheRingsFirstCell) {
    std::string line = patternBytes(10000);
    listen(line);
    rxLoggerReadOutInRingOrder(true);
    setDivisor(136);
    pass(300, 136);
    EXPECT_EQ(copyAndReadCount(), 300);
    EXPECT_EQ(readOut(), line.substr(0, 300) + std::string(RxRingSize - 300, '\0'));
    pass(10000 - 300, 136);
    EXPECT_EQ(copyAndReadCount(), 0x8000 | 10000);
    // Bytes 8192 to 9999 have overwritten cells 0 to 1807. Cells 1808 to 8191 still hold bytes
    // 1808 to 8191, which is 6384 bytes.
    std::string ring = line.substr(RxRingSize, 10000 - RxRingSize) +
                       line.substr(10000 - RxRingSize, 2 * RxRingSize - 10000);
    EXPECT_EQ(readOut(), ring);
    rxLoggerReadOutInRingOrder(false);
    EXPECT_EQ(copyAndReadCount(), 0x8000 | 10000);
    // Back in the default order, the same ring starts at byte 1808 again.
    EXPECT_EQ(readOut(), line.substr(10000 - RxRingSize));
}

TEST_F(RxLoggerTest, WriteCounterCountsModulo32768) {
    listen(patternBytes(40000));
    setDivisor(1);
    pass(40000, 1);
    // 40000 - 32768 = 7232 remains in the low 15 bits, and bit 15 is the wrap flag rather than
    // part of the count.
    EXPECT_EQ(copyAndReadCount(), 0x8000 | (40000 & 0x7FFF));
}

TEST_F(RxLoggerTest, ResetEmptiesTheRingAndZeroesTheWriteCounterOnly) {
    std::string line = patternBytes(9000);
    listen(line);
    setDivisor(136);
    pass(8500, 136);
    EXPECT_EQ(copyAndReadCount(), 0x8000 | 8500);
    write(RegCmdLog, CmdResetWr);
    EXPECT_EQ(read(RegCntDivLo) | read(RegCntDivHi) << 8, 0x8000 | 8500) << "read counter kept";
    pass(20, 136);
    // A plain 20: the reset has cleared the wrap flag too.
    EXPECT_EQ(copyAndReadCount(), 20);
    // The reset does not rewind the line, so the first byte captured after it is byte 8500.
    EXPECT_EQ(readOut(), line.substr(8500, 20) + std::string(RxRingSize - 20, '\0'));
}

TEST_F(RxLoggerTest, TransferBitPausesCaptureWithoutLosingBytes) {
    std::string line = patternBytes(1000);
    listen(line);
    setDivisor(1085);
    pass(100, 1085);
    write(RegMode, 0x03 | ModeXferBit);
    EXPECT_EQ(copyAndReadCount(), 100);
    pass(50, 1085);
    EXPECT_EQ(copyAndReadCount(), 100);
    // Cell 100 must still be zero, which shows that the 50 bytes sent during the pause have not
    // reached the ring.
    EXPECT_EQ(readOut().substr(0, 101), line.substr(0, 100) + '\0');
    EXPECT_EQ(read(RegMode), 0x13);
    write(RegMode, 0x03);
    // No time passes after the bit is cleared, yet the count goes from 100 to 150: the held bytes
    // are taken in at once.
    EXPECT_EQ(copyAndReadCount(), 150);
    EXPECT_EQ(readOut().substr(0, 150), line.substr(0, 150));
}

TEST_F(RxLoggerTest, DivisorZeroStopsTheLine) {
    listen(patternBytes(100));
    setDivisor(0);
    // The byte time formula gives 0 ns here, but a whole second must still bring no bytes.
    now += 1000000000;
    EXPECT_EQ(copyAndReadCount(), 0);
}

TEST_F(RxLoggerTest, UnknownRegistersAndCommandsDoNothing) {
    listen(patternBytes(100));
    setDivisor(1085);
    pass(10, 1085);
    write(RegCmdLog, 7);
    write(0x40, 0x55);
    EXPECT_EQ(read(0x40), 0);
    // An unknown index is still remembered as the selected one.
    EXPECT_EQ(rxLoggerSelected(), 0x40);
    EXPECT_EQ(copyAndReadCount(), 10);
}

TEST_F(RxLoggerTest, SilentLineCapturesNothing) {
    std::string reason;
    ASSERT_TRUE(serialOpen("none", reason));
    rxLoggerPowerUp(now);
    pass(1000, PowerUpDivisor);
    EXPECT_EQ(copyAndReadCount(), 0);
}

TEST_F(RxLoggerTest, GeneratorKeepsOnlyTheLastRingFullAfterALongSilence) {
    std::string reason;
    ASSERT_TRUE(serialOpen("generator", reason));
    rxLoggerPowerUp(now);
    setDivisor(136);
    pass(1000000 + 5, 136);
    // 1000005 mod 32768 is 16965, with the wrap flag on top.
    EXPECT_EQ(copyAndReadCount(), 0x8000 | ((1000000 + 5) & 0x7FFF));
    std::string bytes = readOut();
    // 1000005 bytes are 15625 lines of 64 and 5 bytes: the ring ends 5 bytes into a line.
    EXPECT_EQ(bytes.substr(RxRingSize - 5 - 64 + 12, 17), " RX line 0015624:");
    EXPECT_EQ(bytes.substr(RxRingSize - 7, 2), "\r\n");
}

}  // namespace
