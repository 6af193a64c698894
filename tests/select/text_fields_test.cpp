/*
 * Calls the text readers on fixed strings and checks what each call leaves in its in-out
 * arguments: the token, the position and the found flag. Positions count from 1, and a text read
 * to its end leaves the position one past its length. readAll gathers the results of successive
 * calls and expectReads compares them, while ReadTokenDelim and ReadNumberToken, whose signatures
 * differ, get loops of their own. The last test covers fitting text to a width and trimming it.
 */
#include "toolkit/select/text_fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Read {
    std::string token;
    int position;  // after the call
    bool found;
};

std::vector<Read> readAll(const std::string& text, int start, int calls,
                          void (*reader)(const std::string&, int&, std::string&, bool&)) {
    std::vector<Read> reads;
    int position = start;
    for (int i = 0; i < calls; ++i) {
        // Both outputs start with the values a failed read must not leave, so a reader that finds
        // nothing passes only if it clears them itself.
        std::string token = "stale";
        bool found = true;
        reader(text, position, token, found);
        reads.push_back({token, position, found});
    }
    return reads;
}

void expectReads(const std::vector<Read>& got, const std::vector<Read>& want) {
    // A fatal failure returns from this helper only, which is enough to keep the loop from
    // indexing past a shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].token, want[i].token) << "call " << i + 1;
        EXPECT_EQ(got[i].position, want[i].position) << "call " << i + 1;
        EXPECT_EQ(got[i].found, want[i].found) << "call " << i + 1;
    }
}

TEST(ReadTokenTest, SkipsBlanksAndCommasAndStopsOnTheDelimiter) {
    expectReads(readAll(", ,abc def", 1, 3, ReadToken),
                {{"abc", 7, true}, {"def", 11, true}, {"", 11, false}});
}

TEST(ReadTokenTest, TabsSeparateTokensAndTrailingDelimitersEndTheText) {
    expectReads(readAll("a\tb , ", 1, 3, ReadToken),
                {{"a", 2, true}, {"b", 4, true}, {"", 7, false}});
}

TEST(ReadTokenTest, APositionPastTheEndReturnsAtOnce) {
    expectReads(readAll("abc", 9, 1, ReadToken), {{"", 9, false}});
    expectReads(readAll("", 1, 1, ReadToken), {{"", 1, false}});
}

TEST(ReadTokenDelimTest, EveryDelimiterCharacterSeparates) {
    int position = 1;
    std::string token;
    bool found = false;
    std::vector<std::string> tokens;
    // The comma operator makes the loop test found as the call just made has set it.
    while (ReadTokenDelim("/usr//lib/x y", position, "/", token, found), found)
        tokens.push_back(token);
    EXPECT_EQ(tokens, (std::vector<std::string>{"usr", "lib", "x y"}));
    EXPECT_EQ(position, 14);
}

struct NumberCase {
    const char* text;
    std::vector<int32_t> values;  // one per call that finds a number
    int endPosition;              // after the last call that finds one
};

class ReadNumberTokenTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTokenTest, ReadsTheLeadingNumberOfEachRun) {
    const NumberCase& c = GetParam();
    int position = 1;
    std::vector<int32_t> values;
    // No case expects 99, so the closing check for 0 shows that the failing call resets the value;
    // for "x1" that is the very first call.
    int32_t value = 99;
    bool found = false;
    int endPosition = 0;
    for (;;) {
        ReadNumberToken(c.text, position, value, found);
        if (!found) break;
        values.push_back(value);
        endPosition = position;
    }
    EXPECT_EQ(values, c.values) << c.text;
    EXPECT_EQ(endPosition, c.endPosition) << c.text;
    EXPECT_EQ(value, 0);
}

// A run goes on past the number that opens it: "12:30" gives 12 once and ends at 6, one past the
// text, so 30 is never read by itself.
INSTANTIATE_TEST_SUITE_P(
    Runs, ReadNumberTokenTest,
    ::testing::Values(NumberCase{"12:30", {12}, 6}, NumberCase{"-5,7", {-5, 7}, 5},
                      NumberCase{" +42 ; 3", {42, 0, 3}, 9},  // ";" alone is a run without digits
                      NumberCase{"--8", {0}, 4},              // a second sign ends the number
                      NumberCase{"4294967297", {1}, 11},      // low 32 bits of 2^32 + 1
                      NumberCase{"-2147483648", {INT32_MIN}, 12}, NumberCase{"x1", {}, 0}));

TEST(ReadNumberTokenTest, StopsOnAForeignCharacter) {
    int position = 1;
    int32_t value = 7;
    bool found = true;
    ReadNumberToken(" , x9", position, value, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(position, 4);
}

// The comma inside the quotes is kept, and the position ends just after the closing quote, here 9.
// The next call skips the blank and stops on the "x" at 10.
TEST(ReadQuotedTokenTest, TakesEverythingBetweenTheQuotes) {
    expectReads(readAll(" , \"a,b\" x", 1, 2, ReadQuotedToken),
                {{"a,b", 9, true}, {"", 10, false}});
    expectReads(readAll("x\"a\"", 1, 1, ReadQuotedToken), {{"", 1, false}});
}

// An empty pair of quotes is found with an empty token, so only the flag tells it from a failure.
TEST(ReadQuotedTokenTest, WithoutAClosingQuoteNothingIsFound) {
    expectReads(readAll("  \"open", 1, 1, ReadQuotedToken), {{"", 8, false}});
    expectReads(readAll("\"\"", 1, 1, ReadQuotedToken), {{"", 3, true}});
    expectReads(readAll(" ,", 1, 1, ReadQuotedToken), {{"", 3, false}});
}

// The dots count towards the width: seven characters cut to 6 keep three. Only spaces are trimmed,
// so a tab ends the trimming.
TEST(TextFitTest, CutsPadsAndTrims) {
    EXPECT_EQ(FitText("abc", 5), "abc  ");
    EXPECT_EQ(FitText("abcdef", 4), "abcd");
    EXPECT_EQ(FitTextEllipsis("abcdef", 6), "abcdef");
    EXPECT_EQ(FitTextEllipsis("abcdefg", 6), "abc...");
    EXPECT_EQ(FitTextEllipsis("ab", 6), "ab    ");
    EXPECT_EQ(TrimBlanks("  a b \t "), "a b \t");
    EXPECT_EQ(TrimBlanks("   "), "");
}

}  // namespace
