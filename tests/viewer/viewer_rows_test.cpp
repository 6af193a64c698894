#include "toolkit/viewer/viewer_rows.h"

#include <gtest/gtest.h>

namespace {

TEST(HexFieldTest, EightDigitsOrARowOfE) {
    EXPECT_EQ(hexField(0), "00000000");
    EXPECT_EQ(hexField(0x2033), "00002033");
    EXPECT_EQ(hexField(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(hexField(0x100000000), "EEEEEEEE");
}

// Marked cells as "m", the others as "-".
std::string marks(const WindowRow& row) {
    std::string shown;
    for (uint8_t attr : row.attrs)
        shown += attr == MarkAttr ? 'm' : '-';
    return shown;
}

struct MarkCase {
    int64_t start;
    int64_t end;
    const char* hexMarks;  // the 58 cells up to the last byte's digits
};

// A run of marked bytes is one run of marked cells, the blanks between the digits of its
// bytes included, and never the blanks on either side of it.
TEST(HexWindowRowTest, MarksRunsOfBytes) {
    const MarkCase cases[] = {
        {0x100, 0x101, "----------mm----------------------------------------------"},
        {0x100, 0x102, "----------mmmmm-------------------------------------------"},
        {0x107, 0x109, "-------------------------------mmmmmm---------------------"},
        {0x108, 0x109, "-----------------------------------mm---------------------"},
        {0x10F, 0x111, "--------------------------------------------------------mm"},
        {0x0FF, 0x100, "----------------------------------------------------------"},
        {0x105, 0x105, "----------------------------------------------------------"},
    };
    for (const MarkCase& test : cases) {
        const WindowRow row = hexWindowRow(0x100, "0123456789abcdef", {test.start, test.end});
        EXPECT_EQ(marks(row).substr(0, 58), test.hexMarks) << std::hex << test.start;
        for (int64_t at = 0x100; at < 0x110; ++at) {
            const bool marked = at >= test.start && at < test.end;
            EXPECT_EQ(row.attrs[static_cast<size_t>(60 + at - 0x100)], marked ? MarkAttr : TextAttr)
                << std::hex << test.start << " " << at;
        }
        EXPECT_EQ(row.text,
                  "00000100  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  "
                  "0123456789abcdef");
    }
}

TEST(TextWindowRowTest, MarksTheMatchWhereItIsSeen) {
    const WindowRow row = textWindowRow("ab\tcdef", 1, {2, 5});
    EXPECT_EQ(row.text, "b cdef" + std::string(70, ' '));
    EXPECT_EQ(marks(row), "-mmm" + std::string(72, '-'));
    EXPECT_EQ(marks(textWindowRow("abc", 0, {3, 4})), std::string(76, '-'));
}

}  // namespace
