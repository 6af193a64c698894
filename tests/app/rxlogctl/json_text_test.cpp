/*
 * Checks how JsonString turns raw bytes into a quoted JSON string. One test body runs once for
 * each row of the table at the end. The rows cover plain text, escaped characters, UTF-8 that is
 * kept and bytes that are not valid UTF-8.
 */
#include "app/rxlogctl/json_text.h"

#include <gtest/gtest.h>

namespace {

struct JsonCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    std::string bytes;
    std::string json;
};

class JsonStringTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringTest, QuotesAndEscapes) {
    EXPECT_EQ(JsonString(GetParam().bytes), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringTest,
    ::testing::Values(
        JsonCase{"empty", "", R"("")"},
        JsonCase{"plain", "/opt/rxlog/SerLog.txt", R"("/opt/rxlog/SerLog.txt")"},
        JsonCase{"quoteAndBackslash", R"(a"b\c)", R"("a\"b\\c")"},
        JsonCase{"controls", std::string("\r\n\t\x1b\0", 5), R"("\u000D\u000A\u0009\u001B\u0000")"},
        JsonCase{"delete", "\x7f", "\"\x7f\""},
        JsonCase{"utf8Kept", "Mess\xc3\xa4nderung \xe2\x82\xac \xf0\x9f\x93\x88",
                 "\"Mess\xc3\xa4nderung \xe2\x82\xac \xf0\x9f\x93\x88\""},
        // Bytes that are no UTF-8 (code page 437, Latin-1 names) become surrogate escapes,
        // one for each byte, which os.fsencode turns back into those bytes.
        JsonCase{"latin1", "Me\xe4", R"("Me\udce4")"},
        JsonCase{"strayContinuation", "\x80x", R"("\udc80x")"},
        JsonCase{"cutShort", "a\xe2\x82", R"("a\udce2\udc82")"},
        JsonCase{"overlong", "\xc0\xaf", R"("\udcc0\udcaf")"},
        JsonCase{"surrogate", "\xed\xa0\x80", R"("\udced\udca0\udc80")"},
        JsonCase{"beyondUnicode", "\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
        JsonCase{"largestCode", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
        JsonCase{"leadWithoutFollower", "\xc3 ", R"("\udcc3 ")"},
        JsonCase{"highestByte", "\xff", R"("\udcff")"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
