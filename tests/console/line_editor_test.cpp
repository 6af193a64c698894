/*
 * Queues keystrokes on the headless console, calls consoleInput, then checks the returned field,
 * the echoed text and the cursor. The keys must be queued before the call, because the call reads
 * up to the ending key before it returns.
 */
#include "toolkit/console/line_editor.h"

#include <gtest/gtest.h>

#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"

namespace {

class ConsoleInputTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessOpen(); }
};

// The flag true adds "? " after the prompt. The two leading blanks are echoed but skipped in the
// result, the quotes protect the comma, and what follows the closing quote is dropped.
TEST_F(ConsoleInputTest, PromptsAndReturnsTheFirstField) {
    consoleLocate(22, 1, 0);
    headlessType("  \"x,y\" z\r");
    EXPECT_EQ(consoleInput("Select Baud Rate", true), "x,y");
    EXPECT_EQ(headlessText(22, 1, 28), "Select Baud Rate?   \"x,y\" z ");
    EXPECT_EQ(consoleCursorRow(), 23);
    EXPECT_EQ(consoleCursorCol(), 1);
    EXPECT_FALSE(headlessCursorVisible());
}

TEST_F(ConsoleInputTest, EditingKeys) {
    const std::string left{'\xFF', 75}, home{'\xFF', 71}, end{'\xFF', 79}, del{'\xFF', 83};
    headlessType("abcd");
    headlessKey(left);
    headlessKey(left);
    headlessType("\x08X");  // backspace removes b
    headlessKey(home);
    headlessKey(del);  // removes a
    headlessKey(end);
    headlessKey(del);  // at the end: beeps
    // The cursor stands after "Xcd", so Tab inserts five blanks to reach position 8 and Z becomes
    // the ninth character.
    headlessType("\tZ\r");
    EXPECT_EQ(consoleInput("", false), "Xcd     Z");
    EXPECT_EQ(headlessBeeps(), 1);
}

TEST_F(ConsoleInputTest, EscErasesTheLineAndCtrlEnterEnds) {
    headlessType("junk\x1bok\n");
    EXPECT_EQ(consoleInput("? ", false), "ok");
    EXPECT_EQ(headlessText(1, 1, 8), "? ok    ");
}

TEST_F(ConsoleInputTest, UpAndDownMoveOneScreenRowWithinTheLine) {
    const std::string up{'\xFF', 72}, down{'\xFF', 80};
    headlessType(std::string(100, 'a'));
    headlessKey(up);    // 100 -> 20
    headlessType("B");  // 21
    headlessKey(up);    // less than a row from the start: stays
    headlessType("X");  // 22
    headlessKey(down);  // 102: the end of the line
    // Typing inserts: 100 letters plus B and X make 102, so C lands at the very end.
    headlessType("C\r");
    std::string result = consoleInput("", false);
    EXPECT_EQ(result, std::string(20, 'a') + "BX" + std::string(80, 'a') + "C");
}

TEST_F(ConsoleInputTest, EmptyLineGivesEmptyField) {
    headlessType("\r");
    EXPECT_EQ(consoleInput("Mode", true), "");
}

TEST_F(ConsoleInputTest, TypingOnTheBottomRowScrolls) {
    consoleLocate(1, 1);
    consolePrint("top");
    consoleLocate(25, 1);
    // Prompt and text take 87 columns: 80 fill the first row and 7 wrap, which pushes the first
    // row up to 24.
    headlessType(std::string(85, 'w') + "\r");
    EXPECT_EQ(consoleInput("P:", false).size(), 85u);
    EXPECT_EQ(headlessText(24, 1, 4), "P:ww");
    EXPECT_EQ(headlessText(25, 1, 8), "wwwwwww ");
    EXPECT_EQ(consoleCursorRow(), 25);
}

}  // namespace
