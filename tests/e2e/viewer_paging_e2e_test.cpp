// The log viewer paged in a real terminal: the renderer moves the text on the terminal
// (lines deleted and inserted for Up and Down, characters for Left and Right), erases runs
// of blanks and moves the cursor the short way; after every key the pane must show the
// page exactly, its text and its colours, as tmux understands what was sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/rxlog_fixture.h"

namespace {

constexpr int LineCount = 120;
constexpr int PageRows = 23;
constexpr int PageColumns = 76;

// Lines of 10 to 129 bytes, some wider than the text window, with runs of blanks.
std::string logLine(int number) {
    std::string line = "line " + std::to_string(number) + ":";
    for (int word = 0; static_cast<int>(line.size()) < 10 + number * 37 % 120; ++word)
        line += std::string(static_cast<size_t>(1 + (number + word) % 7), ' ') + "w" +
                std::to_string(word);
    return line;
}

std::string logText() {
    std::string text;
    for (int number = 1; number <= LineCount; ++number)
        text += logLine(number) + "\r\n";
    return text;
}

int longestLine() {
    size_t longest = 0;
    for (int number = 1; number <= LineCount; ++number)
        longest = std::max(longest, logLine(number).size());
    return static_cast<int>(longest);
}

std::string zeroPadded(int value, int width) {
    std::string digits = std::to_string(value);
    return std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
}

struct Position {
    int top = 0;
    int left = 0;
};

class ViewerPagingTest : public RxlogTest {
  protected:
    // Waits for the position field, then holds the pane against the page at that position.
    void expectPage(const Position& at, const std::string& afterKeys) {
        std::string field = "L:" + zeroPadded(at.top + 1, 4) + " P:" + zeroPadded(at.left + 1, 3);
        ASSERT_TRUE(session->waitUntil([&] { return session->line(25).find(field) == 65; }))
            << afterKeys << "\n"
            << session->text();
        std::vector<std::vector<TmuxCell>> cells = session->cells();
        for (int row = 2; row <= 1 + PageRows; ++row) {
            std::string text = logLine(at.top + row - 1);
            text = text.size() > static_cast<size_t>(at.left)
                       ? text.substr(static_cast<size_t>(at.left))
                       : "";
            text.resize(PageColumns, ' ');
            for (int col = 1; col <= 80; ++col) {
                const TmuxCell& cell =
                    cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
                bool inText = col >= 3 && col <= 78;
                std::string glyph =
                    inText ? std::string(1, text[static_cast<size_t>(col - 3)]) : " ";
                ASSERT_EQ(cell.text, glyph) << afterKeys << " at " << row << "," << col;
                // tmux draws blanks past the last cell written on a row in the background
                // they were cleared in, but does not report it: their colours are not known.
                if (cell.background == -1 && glyph == " ") continue;
                ASSERT_EQ(cell.background, inText ? TerminalColour::Black : TerminalColour::Blue)
                    << afterKeys << " at " << row << "," << col;
                if (glyph != " ") {
                    ASSERT_EQ(cell.foreground, TerminalColour::LightGrey)
                        << afterKeys << " at " << row << "," << col;
                }
            }
        }
        TmuxCursor cursor = session->cursor();
        EXPECT_EQ(cursor.row, 24) << afterKeys;
        EXPECT_EQ(cursor.column, 79) << afterKeys;
    }
};

TEST_F(ViewerPagingTest, EveryKeyLeavesThePageExact) {
    writeFile(toolPath("SerLog.txt"), logText());
    startAtMenu();
    session->sendText("v");
    Position at;
    ASSERT_NO_FATAL_FAILURE(expectPage(at, "V"));
    const int lastTop = LineCount - PageRows;
    const int lastLeft = longestLine() - PageColumns;
    struct Step {
        const char* key;
        int top;  // the position after the key; -1: unchanged
        int left;
    };
    const Step steps[] = {
        {"Down", 1, -1},         {"Down", 2, -1},
        {"C-Down", 6, -1},       {"Up", 5, -1},
        {"C-Up", 1, -1},         {"Right", -1, 1},
        {"Right", -1, 2},        {"Left", -1, 1},
        {"End", -1, lastLeft},   {"Left", -1, lastLeft - 1},
        {"Down", 2, -1},         {"Home", -1, 0},
        {"PageDown", 25, -1},    {"Down", 26, -1},
        {"Right", -1, 1},        {"C-PageDown", lastTop, -1},
        {"Up", lastTop - 1, -1}, {"PageUp", lastTop - 24, -1},
        {"C-PageUp", 0, -1},
    };
    std::string keys = "V";
    for (const Step& step : steps) {
        session->sendKeys({step.key});
        keys += std::string(" ") + step.key;
        at.top = step.top >= 0 ? step.top : at.top;
        at.left = step.left >= 0 ? step.left : at.left;
        ASSERT_NO_FATAL_FAILURE(expectPage(at, keys));
    }
    session->sendKeys({"Escape"});
    ASSERT_TRUE(session->waitForLine(1, RxlogMenuRows[0])) << session->text();
}

}  // namespace
