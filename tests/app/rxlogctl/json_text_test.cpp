#include "app/rxlogctl/json_text.h"

#include <gtest/gtest.h>

namespace {

struct JsonCase {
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
        // Bytes that are no UTF-8 (code page 437, Latin-1 names) keep their numbers.
        JsonCase{"latin1", "Me\xe4", R"("Me\u00E4")"},
        JsonCase{"strayContinuation", "\x80x", R"("\u0080x")"},
        JsonCase{"cutShort", "a\xe2\x82", R"("a\u00E2\u0082")"},
        JsonCase{"overlong", "\xc0\xaf", R"("\u00C0\u00AF")"},
        JsonCase{"surrogate", "\xed\xa0\x80", R"("\u00ED\u00A0\u0080")"},
        JsonCase{"beyondUnicode", "\xf4\x90\x80\x80", R"("\u00F4\u0090\u0080\u0080")"},
        JsonCase{"largestCode", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
        JsonCase{"leadWithoutFollower", "\xc3 ", R"("\u00C3 ")"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
