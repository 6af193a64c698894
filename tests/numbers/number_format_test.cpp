/*
 * Checks the number formatters by tables of inputs and exact expected texts, covering decimal
 * fields, binary bytes, fixed-point fields and text fitted to a width. The awkward inputs get the
 * most rows: values too wide for their field, widths of zero or less, the ends of the integer and
 * float ranges, and exact halves. FixedPointStr takes its two digit counts by reference and may
 * change them, so the tests hand it local variables and check in places what it left there.
 */
#include "toolkit/numbers/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Negating this value does not fit in 32 bits, so its rows catch a formatter that drops the sign
// by plain int32_t negation.
constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

using WidthFormat = std::string (*)(int32_t, int32_t);

// One signature for the four width formatters lets a single table and loop run them; the name is
// there for the failure message, as a function pointer would not tell which one failed.
struct WidthCase {
    const char* name;
    WidthFormat format;
    int32_t value;
    int32_t width;
    std::string expected;
};

TEST(NumberFormat, DecimalFieldsOfAGivenWidth) {
    // The four differ in what the width counts and in what happens when the value does not fit.
    // DecZeroPadStr counts the sign, fills with E for a positive value, but cuts leading digits
    // from a negative one: -12345 in 4 is "-345". DecRightStr keeps the last characters, even at
    // the cost of the sign: -123 in 3 is "123". DecSignPadStr counts digits only, so -42 in 5 is
    // six characters long. DecDotPadStr fills with E for either sign.
    const WidthCase cases[] = {
        {"DecZeroPadStr", DecZeroPadStr, 42, 5, "00042"},
        {"DecZeroPadStr", DecZeroPadStr, 0, 3, "000"},
        {"DecZeroPadStr", DecZeroPadStr, 99999, 5, "99999"},
        {"DecZeroPadStr", DecZeroPadStr, 100000, 5, "EEEEE"},
        {"DecZeroPadStr", DecZeroPadStr, 10, 1, "E"},
        {"DecZeroPadStr", DecZeroPadStr, -42, 5, "-0042"},
        {"DecZeroPadStr", DecZeroPadStr, -12345, 4, "-345"},
        {"DecZeroPadStr", DecZeroPadStr, 7, 0, ""},
        {"DecZeroPadStr", DecZeroPadStr, 7, -3, ""},
        {"DecZeroPadStr", DecZeroPadStr, -5, 0, "-"},
        {"DecZeroPadStr", DecZeroPadStr, -5, 1, "-"},
        {"DecZeroPadStr", DecZeroPadStr, -5, Min32, "-"},
        {"DecZeroPadStr", DecZeroPadStr, 123, 10, "0000000123"},
        {"DecZeroPadStr", DecZeroPadStr, Max32, 10, "2147483647"},
        {"DecZeroPadStr", DecZeroPadStr, Max32, 9, "EEEEEEEEE"},
        {"DecZeroPadStr", DecZeroPadStr, Min32, 12, "-02147483648"},
        {"DecZeroPadStr", DecZeroPadStr, Min32, 5, "-3648"},
        {"DecZeroPadStr", DecZeroPadStr, 32767, 5, "32767"},
        {"DecRightStr", DecRightStr, -42, 5, "  -42"},
        {"DecRightStr", DecRightStr, 123456, 4, "3456"},
        {"DecRightStr", DecRightStr, -123, 3, "123"},
        {"DecRightStr", DecRightStr, 5, 0, ""},
        {"DecRightStr", DecRightStr, 5, Min32, ""},
        {"DecRightStr", DecRightStr, Min32, 12, " -2147483648"},
        {"DecSignPadStr", DecSignPadStr, 0, 3, "+000"},
        {"DecSignPadStr", DecSignPadStr, -42, 5, "-00042"},
        {"DecSignPadStr", DecSignPadStr, 123456, 4, "+3456"},
        {"DecSignPadStr", DecSignPadStr, 7, 0, "+"},
        {"DecSignPadStr", DecSignPadStr, -7, Min32, "-"},
        {"DecSignPadStr", DecSignPadStr, Min32, 10, "-2147483648"},
        {"DecSignPadStr", DecSignPadStr, Min32, 3, "-648"},
        {"DecDotPadStr", DecDotPadStr, 42, 5, "...42"},
        {"DecDotPadStr", DecDotPadStr, -42, 5, "..-42"},
        {"DecDotPadStr", DecDotPadStr, -123, 3, "EEE"},
        {"DecDotPadStr", DecDotPadStr, -123, 4, "-123"},
        {"DecDotPadStr", DecDotPadStr, 5, -1, ""},
        {"DecDotPadStr", DecDotPadStr, Min32, 11, "-2147483648"},
        {"DecDotPadStr", DecDotPadStr, Min32, 10, "EEEEEEEEEE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.format(c.value, c.width), c.expected)
            << c.name << "(" << c.value << ", " << c.width << ")";
    }
}

TEST(NumberFormat, WideFieldsAreExactUpToTheLimitAndOnlyPadBeyondIt) {
    EXPECT_EQ(DecZeroPadStr(42, 5000), std::string(4998, '0') + "42");
    EXPECT_EQ(DecRightStr(-1, FieldWidthLimit), std::string(FieldWidthLimit - 2, ' ') + "-1");
    const WidthFormat formats[] = {DecZeroPadStr, DecRightStr, DecDotPadStr};
    for (WidthFormat format : formats) {
        // Widths above FieldWidthLimit are held to it, so a width of Max32 does not ask for a text
        // of two billion characters.
        EXPECT_EQ(format(-7, Max32), format(-7, FieldWidthLimit));
        EXPECT_EQ(format(7, Max32).size(), size_t{FieldWidthLimit});
    }
    // Kept out of the loop above because its sign comes on top of the width, making the text one
    // character longer than the limit.
    EXPECT_EQ(DecSignPadStr(7, Max32), "+" + DecZeroPadStr(7, FieldWidthLimit));
}

struct ValueCase {
    int32_t value;
    std::string dec;
    std::string signCol;
    std::string binByte;
    std::string binNibble;
};

TEST(NumberFormat, DecimalAndBinaryTexts) {
    // The binary texts show the low eight bits alone: 256 gives all zeros, 511 all ones, and -42
    // gives 11010110, which is 256 - 42 = 214. The sign column holds a blank where a minus would
    // stand.
    const ValueCase cases[] = {
        {0, "0", " 0", "00000000", "0000.0000"},
        {5, "5", " 5", "00000101", "0000.0101"},
        {42, "42", " 42", "00101010", "0010.1010"},
        {-42, "-42", "-42", "11010110", "1101.0110"},
        {165, "165", " 165", "10100101", "1010.0101"},
        {256, "256", " 256", "00000000", "0000.0000"},
        {511, "511", " 511", "11111111", "1111.1111"},
        {-1, "-1", "-1", "11111111", "1111.1111"},
        {Max32, "2147483647", " 2147483647", "11111111", "1111.1111"},
        {Min32, "-2147483648", "-2147483648", "00000000", "0000.0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecStr(c.value), c.dec) << c.value;
        EXPECT_EQ(DecSignColStr(c.value), c.signCol) << c.value;
        EXPECT_EQ(BinByteStr(c.value), c.binByte) << c.value;
        EXPECT_EQ(BinNibbleStr(c.value), c.binNibble) << c.value;
    }
}

TEST(NumberFormat, FixedPointFieldsForEveryFlagSet) {
    // The order matters: flags[f] belongs to fields[f] in each row. "0" pads with zeros, "-" adds
    // a column that shows only a minus, and "+" adds one that shows either sign.
    const char* flags[] = {"", "0", "-", "-0", "+", "+0"};
    struct Row {
        float value;
        const char* fields[6];
    };
    // The value is rounded before it is fitted: 99.94 stays 99.9, but 99.96 becomes 100.0, which
    // needs three integer digits and so gives E. A negative number without a sign column gives L,
    // even where it would be too large as well. Halves go upwards, so 3.25 shows 3.3 and -0.25
    // shows -0.2.
    const Row rows[] = {
        {3.25f, {" 3.3", "03.3", "  3.3", " 03.3", " +3.3", "+03.3"}},
        {-2.5f, {"LL.L", "LL.L", " -2.5", "-02.5", " -2.5", "-02.5"}},
        {123.0f, {"EE.E", "EE.E", " EE.E", " EE.E", "+EE.E", "+EE.E"}},
        {0.0f, {" 0.0", "00.0", "  0.0", " 00.0", " +0.0", "+00.0"}},
        {-0.25f, {"LL.L", "LL.L", " -0.2", "-00.2", " -0.2", "-00.2"}},
        {99.94f, {"99.9", "99.9", " 99.9", " 99.9", "+99.9", "+99.9"}},
        {99.96f, {"EE.E", "EE.E", " EE.E", " EE.E", "+EE.E", "+EE.E"}},
        {-99.96f, {"LL.L", "LL.L", "-EE.E", "-EE.E", "-EE.E", "-EE.E"}},
    };
    for (const auto& row : rows) {
        for (int f = 0; f < 6; ++f) {
            // Set again for each call, since FixedPointStr can write to both counts.
            int32_t intDigits = 2;
            int32_t decimals = 1;
            EXPECT_EQ(FixedPointStr(row.value, intDigits, decimals, flags[f]), row.fields[f])
                << row.value << " with flags '" << flags[f] << "'";
        }
    }
}

TEST(NumberFormat, FixedPointRoundsAndIgnoresOtherFlagCharacters) {
    struct Case {
        float value;
        int32_t intDigits;
        int32_t decimals;
        const char* flags;
        std::string expected;
    };
    // A negative value that rounds to zero loses its sign: -0.04 with one decimal is 0.0, and
    // needs no sign column to avoid the L. Unknown flag characters are passed over, so "x0y" works
    // as "0". 16777216 has eight digits and overflows a field of seven.
    const Case cases[] = {
        {3.14159f, 3, 2, "", "  3.14"},
        {0.05f, 3, 2, "", "  0.05"},
        {-0.04f, 2, 1, "", " 0.0"},
        {0.25f, 2, 1, "", " 0.3"},
        {-0.04f, 2, 1, "-", "  0.0"},
        {7.0f, 2, 1, "x0y", "07.0"},
        {-1.5f, 4, 3, "a+b", "   -1.500"},
        {16777216.0f, 8, 1, "", "16777216.0"},
        {16777216.0f, 7, 1, "+", "+EEEEEEE.E"},
    };
    for (const auto& c : cases) {
        int32_t intDigits = c.intDigits;
        int32_t decimals = c.decimals;
        EXPECT_EQ(FixedPointStr(c.value, intDigits, decimals, c.flags), c.expected)
            << c.value << " " << c.intDigits << "/" << c.decimals << " '" << c.flags << "'";
    }
}

TEST(NumberFormat, FixedPointCountsAreRaisedAndHeldInTheCallersVariables) {
    int32_t intDigits = 0;
    int32_t decimals = 0;
    EXPECT_EQ(FixedPointStr(1.5f, intDigits, decimals, ""), "1.5");
    EXPECT_EQ(intDigits, 1);
    EXPECT_EQ(decimals, 1);

    // The smallest and largest counts are brought into the range 1 to FieldWidthLimit, and the
    // caller sees the counts really used.
    intDigits = Min32;
    decimals = Max32;
    EXPECT_EQ(FixedPointStr(2.0f, intDigits, decimals, ""),
              "2." + std::string(FieldWidthLimit, '0'));
    EXPECT_EQ(intDigits, 1);
    EXPECT_EQ(decimals, FieldWidthLimit);

    intDigits = Max32;
    decimals = 1;
    // The sign column comes on top of the integer digits: FieldWidthLimit + 1 columns stand before
    // the dot, and "-2" takes two of them.
    EXPECT_EQ(FixedPointStr(-2.0f, intDigits, decimals, "-"),
              std::string(FieldWidthLimit - 1, ' ') + "-2.0");
    EXPECT_EQ(intDigits, FieldWidthLimit);
}

// Every count of decimals gives the value's own digits, exactly, however far they go.
TEST(NumberFormat, FixedPointShowsTheExactValueForAnyNumberOfDecimals) {
    // With the 44 zeros that precede them, these 105 digits make up the 149 decimals of the value,
    // so 160 decimals end in 11 more zeros.
    const std::string tinyDigits =  // 2^-149, the smallest single-precision value
        "140129846432481707092372958328991613128026194187651577175706828388979108268586060148"
        "663818836212158203125";
    struct Case {
        float value;
        int32_t intDigits;
        int32_t decimals;
        const char* flags;
        std::string expected;
    };
    // Cutting one digit before the end leaves an exact half, because the last digit is a 5.
    // Upwards means towards plus infinity: 0.1f at 26 decimals ends in 63, but -0.1f in 62. The
    // smallest value at 148 decimals likewise ends in 3 when positive and stays at 2 when
    // negative.
    const Case cases[] = {
        {1.0f, 1, 280, "", "1." + std::string(280, '0')},
        {1.0f, 1, 200, "", "1." + std::string(200, '0')},
        {-2.0f, 2, 400, "-", " -2." + std::string(400, '0')},
        {0.1f, 1, 30, "", "0.100000001490116119384765625000"},
        {0.1f, 1, 26, "", "0.10000000149011611938476563"},
        {-0.1f, 1, 26, "+", "-0.10000000149011611938476562"},  // a half goes upwards
        {std::numeric_limits<float>::denorm_min(), 1, 160, "",
         "0." + std::string(44, '0') + tinyDigits + std::string(11, '0')},
        {std::numeric_limits<float>::denorm_min(), 1, 148, "",
         "0." + std::string(44, '0') + tinyDigits.substr(0, 103) + "3"},
        {-std::numeric_limits<float>::denorm_min(), 1, 148, "-",
         "-0." + std::string(44, '0') + tinyDigits.substr(0, 104)},
        {-std::numeric_limits<float>::denorm_min(), 1, 44, "", "0." + std::string(44, '0')},
        {-std::numeric_limits<float>::denorm_min(), 1, 44, "+0", "+0." + std::string(44, '0')},
    };
    for (const auto& c : cases) {
        int32_t intDigits = c.intDigits;
        int32_t decimals = c.decimals;
        EXPECT_EQ(FixedPointStr(c.value, intDigits, decimals, c.flags), c.expected)
            << c.value << " " << c.intDigits << "/" << c.decimals << " '" << c.flags << "'";
        EXPECT_EQ(decimals, c.decimals);
    }
}

TEST(NumberFormat, FixedPointAtTheEndsOfSinglePrecision) {
    // The largest float has 39 integer digits, so 39 is the smallest count that shows it and 38
    // gives E.
    int32_t intDigits = 39;
    int32_t decimals = 1;
    EXPECT_EQ(FixedPointStr(std::numeric_limits<float>::max(), intDigits, decimals, ""),
              "340282346638528859811704183484516925440.0");
    intDigits = 38;
    EXPECT_EQ(FixedPointStr(std::numeric_limits<float>::max(), intDigits, decimals, "+"),
              "+" + std::string(38, 'E') + ".E");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    intDigits = 2;
    // Infinities and NaN are shown as numbers too large for the field. Minus infinity follows the
    // rule for negatives, giving L without a sign column, and NaN takes the plus sign.
    EXPECT_EQ(FixedPointStr(inf, intDigits, decimals, ""), "EE.E");
    EXPECT_EQ(FixedPointStr(-inf, intDigits, decimals, ""), "LL.L");
    EXPECT_EQ(FixedPointStr(-inf, intDigits, decimals, "-"), "-EE.E");
    EXPECT_EQ(FixedPointStr(nan, intDigits, decimals, ""), "EE.E");
    EXPECT_EQ(FixedPointStr(nan, intDigits, decimals, "+0"), "+EE.E");
}

TEST(NumberFormat, FitFieldPadsOrCutsWithDots) {
    struct Case {
        std::string text;
        int32_t width;
        int32_t mode;
        std::string expected;
    };
    // The two dots count towards the width: eight letters in 6 leave four and "..". They are never
    // shortened, so a text that does not fit a width below 2 comes out wider than asked. The empty
    // text fits a width of 0 but not -1. The modes 1 and -1 give an empty text.
    const Case cases[] = {
        {"ABCDEFGH", 6, 0, "ABCD.."},
        {"ABCDEF", 6, 0, "ABCDEF"},
        {"ABC", 6, 0, "ABC   "},
        {"ABC", 2, 0, ".."},
        {"ABC", 1, 0, ".."},
        {"ABC", -4, 0, ".."},
        {"", 0, 0, ""},
        {"", -1, 0, ".."},
        {"", Min32, 0, ".."},
        {"ABC", 6, 1, ""},
        {"ABC", 6, -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitFieldStr(c.text, c.width, c.mode), c.expected)
            << "'" << c.text << "' " << c.width << " " << c.mode;
    }
}

TEST(NumberFormat, FitFieldNeverCutsATextForTheWidthLimit) {
    const std::string longText(FieldWidthLimit + 10, 'x');
    EXPECT_EQ(FitFieldStr(longText, Max32, 0), longText);
    // One column short of the text, so it is cut to the width as given; the limit holds back the
    // padding alone, as the next check shows with "A".
    EXPECT_EQ(FitFieldStr(longText, FieldWidthLimit + 9, 0),
              std::string(FieldWidthLimit + 7, 'x') + "..");
    EXPECT_EQ(FitFieldStr("A", Max32, 0), "A" + std::string(FieldWidthLimit - 1, ' '));
}

}  // namespace
