/*
 * Checks how the viewer turns typed search text into bytes, finds those bytes in a list of lines,
 * and reads the text from the keyboard. The first two tests call searchBytes and findInLines
 * directly on small tables of inputs and results. The prompt tests run on the headless console:
 * they queue the keys first, and searchPrompt then takes them from the queue.
 */
#include "toolkit/viewer/viewer_search.h"

#include <gtest/gtest.h>

#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"

namespace {

struct BytesCase {
    const char* typed;
    // Empty where the text begins as hex but does not give whole bytes, such as "&H0D0" with its
    // odd digit.
    std::optional<std::string> bytes;
};

TEST(SearchBytesTest, TextIsTakenAsTypedAndAmpersandHAsPairsOfHexDigits) {
    const BytesCase cases[] = {
        {"line 5", "line 5"},
        {"Mixed Case", "Mixed Case"},
        {"&H0D0A", "\r\n"},
        {"&h0d0a", "\r\n"},
        {"&H 0D 0A ", "\r\n"},
        {"&H00", std::string(1, '\0')},
        {"&HFF41",
         "\xff"
         "A"},
        {"&", "&"},
        {"&D12", "&D12"},
        {"H0D", "H0D"},
        {"&H", std::nullopt},
        {"&H ", std::nullopt},
        {"&H0D0", std::nullopt},
        {"&H0G", std::nullopt},
        {"&H0D,0A", std::nullopt},
    };
    for (const BytesCase& test : cases)
        EXPECT_EQ(searchBytes(test.typed), test.bytes) << test.typed;
}

TEST(FindInLinesTest, FindsInsideOneLineFromTheGivenPlaceOn) {
    const std::vector<std::string> lines = {"", "abcabc", "", "xabc", "abc"};
    // Gives a match as "line:column" or "none"; count limits how many of the lines are searched.
    auto at = [&lines](const std::string& bytes, int line, int column, int count = 4) {
        std::optional<LineMatch> found = findInLines(lines, count, bytes, line, column);
        return found ? std::to_string(found->line) + ":" + std::to_string(found->column) : "none";
    };
    EXPECT_EQ(at("abc", 1, 0), "1:0");
    EXPECT_EQ(at("abc", 1, 1), "1:3");
    EXPECT_EQ(at("abc", 1, 4), "3:1");
    EXPECT_EQ(at("abc", 3, 2), "4:0");
    EXPECT_EQ(at("abc", 3, 2, 3), "none");  // line 4 lies beyond the count
    EXPECT_EQ(at("abc", 4, 9), "none");
    EXPECT_EQ(at("cabc", 3, 0), "none");  // a match never spans a line end
    EXPECT_EQ(at("", 1, 0), "none");
}

class SearchPromptTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessOpen(); }
};

TEST_F(SearchPromptTest, EditsTheTextAndKeepsItsCase) {
    headlessType("aBx");
    // Codes 08h and 7Fh both delete the last character: "aBx" becomes "aB", and later "aBc d"
    // becomes "aBc ".
    headlessKey("\x08");
    headlessType("c d");
    headlessKey(KeyLeft);  // no editing inside the text: ignored
    headlessKey("\x7f");
    headlessType("D");
    headlessKey(KeyEnter);
    EXPECT_EQ(searchPrompt(), "aBc D");
}

TEST_F(SearchPromptTest, EscCancels) {
    headlessType("abc");
    headlessKey(KeyEsc);
    EXPECT_EQ(searchPrompt(), "");
    headlessOpen();
    consoleLocate(1, 1, 0);
    headlessType("abc");
    headlessKey(KeyEnter);
    EXPECT_EQ(searchPrompt(), "abc");
    EXPECT_FALSE(headlessCursorVisible());  // shown while typing, then as it was
}

}  // namespace
