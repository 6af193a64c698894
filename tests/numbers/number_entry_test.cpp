/*
 * Types a line ahead on the headless console, runs one input routine, then compares both the
 * number it gives and the prompt row it leaves. TypeAhead has to come before each routine: it
 * supplies the Enter that ends the entry and opens the screen anew, which lets ExpectPromptLine
 * look for the prompt in row 1 and the cursor in row 2. The last test needs no console and checks
 * the byte helpers on plain integers.
 */
#include "toolkit/numbers/number_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"

namespace {

constexpr uint64_t MaxU64 = std::numeric_limits<uint64_t>::max();

const std::string Hex32Hint = " (xx=H.e x, &Dxx=Dec) ";
const std::string Hex64Hint = " (xx=H.e x, &Dxx=Dec):";

// Types `line` and Enter on a fresh screen for the prompt that follows.
void TypeAhead(const std::string& line) {
    headlessOpen();
    headlessSetStallLimit(1000);
    headlessType(line + "\r");
}

// The prompt line as it stands on the screen: the caller's prompt, the routine's hint,
// "? " and the typed line, with the cursor moved on to the next row.
void ExpectPromptLine(const std::string& prompt, const std::string& hint, const std::string& line) {
    const std::string shown = prompt + hint + "? " + line;
    // Reads one column more than the expected text; the blank there shows that nothing follows the
    // typed line.
    EXPECT_EQ(headlessText(1, 1, static_cast<int>(shown.size()) + 1), shown + " ");
    EXPECT_EQ(headlessCursorRow(), 2);
    EXPECT_EQ(headlessCursorCol(), 1);
}

template <typename T>
struct EntryCase {
    std::string line;
    T value;
};

TEST(InputDecHexBin, ReadsHexadecimalBinaryOrANumberText) {
    // Blanks and "-" between hexadecimal digits are skipped, so "H12-34" is 0x1234, 4660. Numbers
    // too long keep their low 32 bits: H123456789 loses its leading 1, and a binary 1 with 32
    // zeros after it is shifted out altogether, while 31 zeros leave it in the sign bit. In "B102"
    // the 2 adds no digit, since a zero in its place would give 4.
    const EntryCase<int32_t> cases[] = {
        {"", 0},
        {"H", 0},
        {"B", 0},
        {"H1F", 31},
        {"h1f", 31},
        {"H 12 34", 4660},
        {"H12-34", 4660},
        {"HG1", 1},
        {"HFFFFFFFF", -1},
        {"H123456789", 0x23456789},
        {"B1010", 10},
        {"b1111 0000", 240},
        {"B102", 2},
        {"B1" + std::string(32, '0'), 0},
        {"B1" + std::string(31, '0'), std::numeric_limits<int32_t>::min()},
        {"255", 255},
        {"&H1F", 31},
        {"&h1f", 31},
        {"-1", -1},
        {"12ABC", 12},
        {"4294967295", -1},
        {"  H10  ", 16},
        {"X5", 0},
        {"12,34", 12},
    };
    for (const auto& c : cases) {
        TypeAhead(c.line);
        EXPECT_EQ(InputDecHexBin("Value"), c.value) << "'" << c.line << "'";
        ExpectPromptLine("Value", " (xx=dec Hxx=hexa Bxx=bin):", c.line);
    }
}

TEST(InputHex32, ReadsHexadecimalDigitsOrDecimalAfterAmpersandD) {
    // A comma ends the number but a dot does not: "12,34" is 0x12, 18, and "12.34" is 0x1234,
    // 4660. Decimal entries are cut to 32 bits too, so 4294967296, which is 2^32, gives 0.
    const EntryCase<int32_t> cases[] = {
        {"", 0},
        {"1f", 31},
        {"&d100", 100},
        {"&D-1", -1},
        {"&D4294967296", 0},
        {"xyz", 0},
        {"12,34", 18},
        {"12.34", 4660},
        {"12 34", 4660},
        {" 1-2-3 ", 0x123},
        {"FFFFFFFF", -1},
        {"123456789", 591751049},
    };
    for (const auto& c : cases) {
        TypeAhead(c.line);
        EXPECT_EQ(InputHex32("Address"), c.value) << "'" << c.line << "'";
        ExpectPromptLine("Address", Hex32Hint, c.line);
    }
}

TEST(InputHex64, KeepsAllSixtyFourBits) {
    // The ninth digit that InputHex32 drops is kept here: 123456789 is 4886718345. Colons may
    // group the digits.
    const EntryCase<int64_t> cases[] = {
        {"", 0},
        {"123456789", 4886718345},
        {"FFFFFFFFFFFFFFFF", -1},
        {"1:0000:0000", 0x100000000},
        {"&d-5", -5},
    };
    for (const auto& c : cases) {
        TypeAhead(c.line);
        EXPECT_EQ(InputHex64("Offset"), c.value) << "'" << c.line << "'";
        ExpectPromptLine("Offset", Hex64Hint, c.line);
    }
}

TEST(InputHexEx, AnEmptyEntryLeavesTheValueAndSetsTheFlag) {
    int32_t value32 = 77;
    int32_t empty = 0;
    TypeAhead("");
    InputHex32Ex("Reg", value32, empty);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(value32, 77);
    ExpectPromptLine("Reg", Hex32Hint, "");

    // A typed 0 is an entry like others: it replaces the 77 and puts the flag back to 0, so the
    // flag tells it from a bare Enter.
    TypeAhead("0");
    InputHex32Ex("Reg", value32, empty);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(value32, 0);

    int64_t value64 = -9;
    TypeAhead("");
    InputHex64Ex("Reg", value64, empty);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(value64, -9);
    ExpectPromptLine("Reg", Hex64Hint, "");

    TypeAhead("abc");
    InputHex64Ex("Reg", value64, empty);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(value64, 0xABC);
    ExpectPromptLine("Reg", Hex64Hint, "abc");
}

TEST(InputHexU64, ReadsHexadecimalUpToTheFirstOtherCharacter) {
    // Here a dot does end the number: "12.34" is 0x12, 18, unlike in InputHex32. A decimal -1
    // wraps round to the largest 64-bit value.
    const EntryCase<uint64_t> cases[] = {
        {"", 0},          {"1F", 31},
        {"  1f", 31},     {"12.34", 18},
        {"xyz", 0},       {"FFFFFFFFFFFFFFFF", MaxU64},
        {"&D-1", MaxU64}, {"&d18446744073709551615", MaxU64},
        {"&D12", 12},
    };
    for (const auto& c : cases) {
        TypeAhead(c.line);
        EXPECT_EQ(InputHexU64("Size"), c.value) << "'" << c.line << "'";
        ExpectPromptLine("Size", " (xxx=Hex, &dxx=Dec):", c.line);
    }
}

TEST(ByteHelpers, PackUnpackAndSwap) {
    int32_t value = 0;
    PackBytes(value, 0x78, 0x56, 0x34, 0x12);
    EXPECT_EQ(value, 0x12345678);
    // Only the low eight bits of each argument count, lowest byte first: 0x178 gives 78, -1 gives
    // FF and 0x280 gives 80.
    PackBytes(value, 0x178, -1, 0, 0x280);
    EXPECT_EQ(static_cast<uint32_t>(value), 0x8000FF78u);

    int32_t b0 = -1, b1 = -1, b2 = -1, b3 = -1;
    UnpackBytes(0x12345678, b0, b1, b2, b3);
    EXPECT_EQ((std::array{b0, b1, b2, b3}), (std::array{0x78, 0x56, 0x34, 0x12}));
    // The bytes come back as 0 to 255, not sign-extended: the lowest byte of -2 is 0xFE, 254.
    UnpackBytes(-2, b0, b1, b2, b3);
    EXPECT_EQ((std::array{b0, b1, b2, b3}), (std::array{0xFE, 0xFF, 0xFF, 0xFF}));

    struct SwapCase {
        uint32_t value;
        uint32_t halves;
        uint32_t bytes;
    };
    const SwapCase cases[] = {
        {0x12345678, 0x56781234, 0x78563412},
        {0x80000001, 0x00018000, 0x01000080},
        {0xFFFF0000, 0x0000FFFF, 0x0000FFFF},
    };
    for (const auto& c : cases) {
        int32_t halves = static_cast<int32_t>(c.value);
        // Copied before the first swap, because both helpers change their argument in place.
        int32_t bytes = halves;
        SwapHalfWords(halves);
        SwapByteOrder(bytes);
        EXPECT_EQ(static_cast<uint32_t>(halves), c.halves) << std::hex << c.value;
        EXPECT_EQ(static_cast<uint32_t>(bytes), c.bytes) << std::hex << c.value;
    }
}

}  // namespace
