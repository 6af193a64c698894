// The tools' code page 437 byte strings and the UTF-16 of the Windows API.
#include "toolkit/text/code_page_437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Win32TextTest, AsciiAndTheUpperHalfGoBothWays) {
    const std::string bytes = "SerLog.txt \x81\x82\x9C\xC9\xE1\xFF";
    const std::wstring wide = L"SerLog.txt \u00FC\u00E9\u00A3\u2554\u00DF\u00A0";
    EXPECT_EQ(WideText(bytes), wide);
    std::string back;
    EXPECT_TRUE(NarrowText(wide, back));
    EXPECT_EQ(back, bytes);
}

// Control bytes stay control characters (no name may hold them), not the pictures the
// console draws for them.
TEST(Win32TextTest, BytesBelow128AreAscii) {
    EXPECT_EQ(WideText(std::string("\x01\x07\x7F", 3)), std::wstring(L"\x0001\x0007\x007F"));
}

TEST(Win32TextTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
    std::string bytes = "stale";
    EXPECT_FALSE(NarrowText(L"a\u0142b\u20AC\u263A", bytes));
    EXPECT_EQ(bytes, "a?b??");
}

}  // namespace
