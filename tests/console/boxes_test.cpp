/*
 * Checks the drawing helpers against a console without a real display: each test paints into an 80
 * by 25 screen prefilled with hash marks, then reads cells, colours or cursor back. A mark that
 * survives shows a cell the helper left alone, and a missing one shows how far it wrote. Expected
 * pictures go through a small translator, so lines can be written as plain characters.
 */
#include "toolkit/console/boxes.h"

#include <gtest/gtest.h>

#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"

namespace {

// Frame pictures: '-' stands for the horizontal line and '|' for the vertical line; corners
// and T pieces are written as their bytes.
std::string frame(std::string picture) {
    for (char& ch : picture) {
        if (ch == '-') ch = '\xC4';
        if (ch == '|') ch = '\xB3';
    }
    return picture;
}

class BoxesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessOpen();
        for (int row = 1; row <= 25; ++row) {
            // Each row is placed explicitly. The last row gets 79 marks, which leaves its final
            // cell blank and the cursor on it, with no scroll pending.
            consoleLocate(row, 1);
            consolePrint(std::string(row == 25 ? 79 : 80, '#'));
        }
    }
};

// The box covers columns 10 to 20, so reading 13 cells from column 9 takes in one untouched mark
// on either side. The horizontal line is 20 - 10 - 1 = 9 cells long.
TEST_F(BoxesTest, ClosedBoxHasCornersAndSides) {
    DrawBox(2, 10, 5, 20, 1, 1);
    EXPECT_EQ(headlessText(2, 9, 13), frame("#\xDA---------\xBF#"));
    EXPECT_EQ(headlessText(3, 9, 13), frame("#|#########|#"));
    EXPECT_EQ(headlessText(4, 9, 13), frame("#|#########|#"));
    EXPECT_EQ(headlessText(5, 9, 13), frame("#\xC0---------\xD9#"));
    EXPECT_EQ(headlessText(6, 9, 13), std::string(13, '#'));
}

// Row 5 is the open bottom of the first box and the open top of the second. Both draw the same T
// pieces there, so the join does not depend on which box comes last.
TEST_F(BoxesTest, OpenEdgesUseTPiecesSoBoxesJoin) {
    DrawBox(2, 10, 5, 20, 1, 0);
    DrawBox(5, 10, 8, 20, 0, 1);
    EXPECT_EQ(headlessText(4, 10, 11), frame("|#########|"));
    EXPECT_EQ(headlessText(5, 10, 11), frame("\xC3---------\xB4"));
    EXPECT_EQ(headlessText(6, 10, 11), frame("|#########|"));
    EXPECT_EQ(headlessText(8, 10, 11), frame("\xC0---------\xD9"));
}

TEST_F(BoxesTest, OnlyAFlagOfOneCloses) {
    DrawBox(2, 10, 5, 12, 2, -1);
    EXPECT_EQ(headlessText(2, 10, 3), frame("\xC3-\xB4"));
    EXPECT_EQ(headlessText(5, 10, 3), frame("\xC3-\xB4"));
}

// Columns 10 and 11 are neighbours, so the corners touch and nothing fits between them.
TEST_F(BoxesTest, NarrowBoxHasNoHorizontalLine) {
    DrawBox(2, 10, 4, 11, 1, 1);
    EXPECT_EQ(headlessText(2, 10, 3), "\xDA\xBF#");
    EXPECT_EQ(headlessText(3, 10, 3), frame("||#"));
    EXPECT_EQ(headlessText(4, 10, 3), "\xC0\xD9#");
}

// Three cells of width 4 need four vertical lines, 3 * 4 + 4 = 16 columns, so column 17 keeps its
// mark.
TEST_F(BoxesTest, GridRowDrawsFrameAndKeepsCells) {
    DrawGridRow(1, 1, 3, 4, 1, 1, 0);
    EXPECT_EQ(headlessText(1, 1, 17), frame("\xDA----\xC2----\xC2----\xBF#"));
    EXPECT_EQ(headlessText(2, 1, 17), frame("|####|####|####|#"));
    EXPECT_EQ(headlessText(3, 1, 17), frame("\xC3----\xC5----\xC5----\xB4#"));
}

TEST_F(BoxesTest, GridRowClearBlanksEveryCell) {
    DrawGridRowClear(1, 1, 3, 4, 2, 1, 0);
    EXPECT_EQ(headlessText(2, 1, 17), frame("|    |    |    |#"));
    EXPECT_EQ(headlessText(3, 1, 17), frame("|    |    |    |#"));
    EXPECT_EQ(headlessText(4, 1, 17), frame("\xC3----\xC5----\xC5----\xB4#"));
}

// Each row starts on the bottom line of the one before, height + 1 = 2 rows further down, and must
// not blank that shared line.
TEST_F(BoxesTest, StackedGridRowsMakeATable) {
    DrawGridRowClear(1, 1, 2, 3, 1, 1, 0);
    DrawGridRowClear(3, 1, 2, 3, 1, 0, 0);
    DrawGridRowClear(5, 1, 2, 3, 1, 0, 1);
    EXPECT_EQ(headlessText(1, 1, 9), frame("\xDA---\xC2---\xBF"));
    EXPECT_EQ(headlessText(3, 1, 9), frame("\xC3---\xC5---\xB4"));
    EXPECT_EQ(headlessText(5, 1, 9), frame("\xC3---\xC5---\xB4"));
    EXPECT_EQ(headlessText(6, 1, 10), frame("|   |   |#"));
    EXPECT_EQ(headlessText(7, 1, 9), frame("\xC0---\xC1---\xD9"));
}

// The blank in the middle keeps both the mark and the old background. The cursor returns to its
// place but ends up hidden.
TEST_F(BoxesTest, PrintAcrossSkipsBlanksAndPutsBackCursorAndColours) {
    consoleColor(7, 0);
    consoleLocate(20, 30, 1);
    PrintAcross(5, 10, "A B", 14, 1);
    EXPECT_EQ(headlessText(5, 10, 3), "A#B");
    EXPECT_EQ(headlessFg(5, 10), 14);
    EXPECT_EQ(headlessBg(5, 12), 1);
    EXPECT_EQ(headlessBg(5, 11), 0);
    EXPECT_EQ(headlessCursorRow(), 20);
    EXPECT_EQ(headlessCursorCol(), 30);
    EXPECT_FALSE(headlessCursorVisible());
    ConsoleColors now = consoleColor();
    EXPECT_EQ(now.foreground, 7);
    EXPECT_EQ(now.background, 0);
}

TEST_F(BoxesTest, PrintAcrossOfBlanksOnlyLeavesTheCursorShown) {
    consoleLocate(20, 30, 1);
    PrintAcross(5, 10, "   ", 14, 1);
    EXPECT_TRUE(headlessCursorVisible());
    EXPECT_EQ(headlessText(5, 10, 3), "###");
}

TEST_F(BoxesTest, PrintDownWritesOneCharacterARowAndKeepsVisibility) {
    consoleColor(3, 2);
    consoleLocate(12, 7, 1);
    PrintDown(5, 10, "A B\x01", 15, 0);
    std::string column;
    for (int row = 4; row <= 9; ++row)
        column += headlessText(row, 10, 1);
    // Byte 1 is drawn as a character, not obeyed as a control code.
    EXPECT_EQ(column, "#A#B\x01#");
    EXPECT_EQ(headlessFg(7, 10), 15);
    EXPECT_EQ(headlessBg(7, 10), 0);
    EXPECT_EQ(headlessBg(6, 10), 0);
    EXPECT_TRUE(headlessCursorVisible());
    EXPECT_EQ(headlessCursorRow(), 12);
    EXPECT_EQ(headlessCursorCol(), 7);
    EXPECT_EQ(consoleColor().foreground, 3);
    EXPECT_EQ(consoleColor().background, 2);
}

}  // namespace
