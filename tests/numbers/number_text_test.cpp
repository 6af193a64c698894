/*
 * Runs tables of texts through two number readers, one giving a signed 64-bit integer and one a
 * double, and checks single characters against a number base. Text that holds no number is
 * expected to read as 0, and reading stops at the first character that does not fit, so failure
 * has no separate signal. The cases share no state and can run in any order.
 */
#include "toolkit/numbers/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

constexpr int64_t Min64 = std::numeric_limits<int64_t>::min();
constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();
constexpr double Inf = std::numeric_limits<double>::infinity();

struct ValueCase {
    std::string text;
    int64_t value;
};

// The magnitude is expected to stop at 2^64-1 and then be taken as signed: 9223372036854775808
// (2^63) gives Min64, and 2^64-1 or more gives -1. A minus sign negates modulo 2^64, so
// -18446744073709551615 gives 1.
TEST(NumberTextValue, ReadsEveryBaseSignAndOverflowRule) {
    const ValueCase cases[] = {
        // decimal, signs, where reading stops
        {"", 0},
        {"abc", 0},
        {"   ", 0},
        {"123", 123},
        {"   42", 42},
        {"+7", 7},
        {"-1", -1},
        {"12ABC", 12},
        {"1 2", 1},
        {"- 5", 0},
        {"--5", 0},
        // hexadecimal, octal and binary, the letter in either case
        {"&H1F", 31},
        {"&h1f", 31},
        {"  &HfF", 255},
        {"&H-1", 0},
        {"&H12G4", 0x12},
        {"&O17", 15},
        {"&o777", 511},
        {"&O8", 0},
        {"&B101", 5},
        {"&b2", 0},
        // a bare "&" reads the rest as octal
        {"&17", 15},
        {"&9", 0},
        {"&", 0},
        {"&X12", 0},
        // 64 bits: leading digits pushed out, decimal saturates, "-" is two's complement
        {"&HFFFFFFFFFFFFFFFF", -1},
        {"&H123456789ABCDEF01", 0x23456789ABCDEF01},
        {"&O1777777777777777777777", -1},
        {"&B1" + std::string(64, '0'), 0},
        {"&B11" + std::string(63, '0'), Min64},
        {"9223372036854775807", Max64},
        {"9223372036854775808", Min64},
        {"-9223372036854775808", Min64},
        {"18446744073709551615", -1},
        {"18446744073709551616", -1},
        {"99999999999999999999999", -1},
        {"-18446744073709551615", 1},
        {"-99999999999999999999999", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberTextValue(c.text), c.value) << "'" << c.text << "'";
    }
}

struct RealCase {
    std::string text;
    double value;
};

// The comparison is exact, so "+2d-2" must give the same double as the literal 0.02. Range is
// judged on the whole number, not on its parts: 400 zeros, a 1 and e410 make 10^-401 * 10^410 =
// 1e9. Unlike in the integer reader, a bare "&" gives 0 here.
TEST(NumberTextReal, ReadsTheBaudTextForms) {
    const RealCase cases[] = {
        {"9600", 9600},
        {"9600 baud", 9600},
        {"&H2580", 9600},
        {"-9600", -9600},
        {"1.5E3", 1500},
        {"2D2", 200},
        {"abc", 0},
        {"", 0},
        {" 12", 12},
        {"+2d-2", 0.02},
        {"1.5e-1", 0.15},
        {".5", 0.5},
        {"5.", 5},
        {"115200.75", 115200.75},
        {"1E", 1},
        {"1E+", 1},
        {"1.2.3", 1.2},
        {".", 0},
        {"-", 0},
        {"- 1", 0},
        {"&HFFFFFFFFFFFFFFFF", -1},
        {"&o17", 15},
        {"&B11", 3},
        {"&17", 0},
        {"0.000001e310", 1e304},
        {"1e400", Inf},
        {"-1e400", -Inf},
        {"1e-400", 0},
        {"1e99999999999999999999999", Inf},
        {std::string(400, '9'), Inf},
        {"0." + std::string(400, '0') + "1", 0},
        {"0." + std::string(400, '0') + "1e410", 1e9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberTextReal(c.text), c.value) << "'" << c.text << "'";
    }
}

// -1 means "not a digit of this base". '\xC1' is 'A' (0x41) with the top bit set, so a lookup that
// dropped that bit would wrongly give 10.
TEST(DigitValue, CountsOnlyTheDigitsOfTheBase) {
    EXPECT_EQ(DigitValue('7', 8), 7);
    EXPECT_EQ(DigitValue('8', 8), -1);
    EXPECT_EQ(DigitValue('f', 16), 15);
    EXPECT_EQ(DigitValue('F', 16), 15);
    EXPECT_EQ(DigitValue('G', 16), -1);
    EXPECT_EQ(DigitValue('A', 10), -1);
    EXPECT_EQ(DigitValue('1', 2), 1);
    EXPECT_EQ(DigitValue('2', 2), -1);
    EXPECT_EQ(DigitValue('\xC1', 16), -1);
}

}  // namespace
