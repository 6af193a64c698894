/*
 * Checks byte swaps of 16, 32 and 64 bits, by value and in place, and the text made from a count
 * of seconds since 1 January 1970. The expected stamps are fixed strings, so they hold only when
 * the local time zone plays no part.
 */
#include "toolkit/widgets/byte_order.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteOrder, SwapsReverseTheBytes) {
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
    EXPECT_EQ(SwapBytes64(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(SwapBytes64(0xFF000000000000AAull), 0xAA000000000000FFull);
}

TEST(ByteOrder, InPlaceSwapsTwiceGiveTheValueBack) {
    uint16_t half = 0x00FF;
    SwapBytes16InPlace(half);
    EXPECT_EQ(half, 0xFF00);
    SwapBytes16InPlace(half);
    EXPECT_EQ(half, 0x00FF);
    uint32_t word = 0xDEADBEEFu;
    SwapBytes32InPlace(word);
    EXPECT_EQ(word, 0xEFBEADDEu);
    SwapBytes32InPlace(word);
    EXPECT_EQ(word, 0xDEADBEEFu);
    uint64_t wide = 0x8877665544332211ull;
    SwapBytes64InPlace(wide);
    EXPECT_EQ(wide, 0x1122334455667788ull);
    SwapBytes64InPlace(wide);
    EXPECT_EQ(wide, 0x8877665544332211ull);
}

struct StampCase {
    int32_t seconds;
    const char* text;
};

class TimeStampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(TimeStampTest, FormatsDayMonthYearHourMinute) {
    // Starts non-empty so that a formatter that appended to the string, not replaced it, would
    // fail.
    std::string text = "previous contents";
    TimeStampText(GetParam().seconds, text);
    EXPECT_EQ(text, GetParam().text);
}

// Seconds are dropped, not rounded: 59 still gives 00:00. Negative counts must round down, so -1
// falls at 23:59 of the day before; 951782400 is a leap day.
INSTANTIATE_TEST_SUITE_P(
    Stamps, TimeStampTest,
    ::testing::Values(StampCase{0, "01/01/70 00:00"}, StampCase{59, "01/01/70 00:00"},
                      StampCase{86399, "01/01/70 23:59"}, StampCase{86400, "02/01/70 00:00"},
                      StampCase{951782400, "29/02/00 00:00"},
                      StampCase{1700000000, "14/11/23 22:13"},
                      StampCase{2147483647, "19/01/38 03:14"}, StampCase{-1, "31/12/69 23:59"},
                      StampCase{-86400, "31/12/69 00:00"}));

}  // namespace
