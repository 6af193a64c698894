/*
 * Pins down the console's text, colour, cursor, keyboard and timing rules on a display held in
 * memory. Tests drive it through the ordinary console calls and look at the result through the
 * headless ones. Time is a virtual clock that sleeping advances, so keys can be scheduled for a
 * given millisecond and the moment a sleep ends can be checked exactly.
 */
#include "toolkit/console/console.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit/console/backends/headless_console.h"

namespace {

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessOpen(); }
};

TEST_F(ConsoleTest, PrintDrawsInCurrentColoursAndAdvances) {
    consoleColor(14, 1);
    consoleLocate(3, 10);
    consolePrint("abc");
    EXPECT_EQ(headlessText(3, 10, 3), "abc");
    EXPECT_EQ(headlessFg(3, 11), 14);
    EXPECT_EQ(headlessBg(3, 11), 1);
    EXPECT_EQ(consoleCursorRow(), 3);
    EXPECT_EQ(consoleCursorCol(), 13);
}

// After 80 characters the cursor stays on column 80 and nothing moves. Only the next character
// scrolls the screen, so a full status line can stand on row 25 without pushing out row 1.
TEST_F(ConsoleTest, FullBottomRowDefersTheScroll) {
    consoleLocate(1, 1);
    consolePrint("top");
    consoleLocate(25, 1);
    consolePrint(std::string(80, 'x'));
    EXPECT_EQ(headlessText(1, 1, 3), "top");
    EXPECT_EQ(consoleCursorRow(), 25);
    EXPECT_EQ(consoleCursorCol(), 80);
    consolePrint("y");
    EXPECT_EQ(headlessText(24, 1, 3), "xxx");
    EXPECT_EQ(headlessText(25, 1, 2), "y ");
    EXPECT_EQ(headlessText(1, 1, 3), "   ");
}

TEST_F(ConsoleTest, LocateCancelsTheDeferredScroll) {
    consoleLocate(1, 1);
    consolePrint("top");
    consoleLocate(25, 1);
    // The second argument ends the line. On row 25 that leaves a scroll pending, which the next
    // locate drops.
    consolePrint("status", true);
    EXPECT_EQ(consoleCursorRow(), 25);
    EXPECT_EQ(consoleCursorCol(), 80);
    consoleLocate(10, 1);
    consolePrint("z");
    EXPECT_EQ(headlessText(1, 1, 3), "top");
    EXPECT_EQ(headlessText(25, 1, 6), "status");
}

// A refused call changes nothing at all, not even the cursor's visibility, although it passes 1
// for it. Zero is not refused: it keeps the current row.
TEST_F(ConsoleTest, LocateRefusesPositionsOutsideTheWindow) {
    consoleLocate(5, 6, 0);
    for (auto [row, col] : {std::pair{26, 1}, {1, 81}, {-1, 1}, {1, -3}}) {
        consoleLocate(row, col, 1);
        EXPECT_EQ(consoleCursorRow(), 5);
        EXPECT_EQ(consoleCursorCol(), 6);
        EXPECT_FALSE(headlessCursorVisible());
    }
    consoleLocate(0, 9);
    EXPECT_EQ(consoleCursorRow(), 5);
    EXPECT_EQ(consoleCursorCol(), 9);
}

// 16 becomes 0 and 17 becomes 1. The call returns the pair it replaced, and an omitted colour
// stays as it was.
TEST_F(ConsoleTest, ColoursAreTakenModulo16AndReportThePreviousPair) {
    ConsoleColors before = consoleColor(16, 17);
    EXPECT_EQ(before.foreground, 7);
    EXPECT_EQ(before.background, 0);
    ConsoleColors now = consoleColor();
    EXPECT_EQ(now.foreground, 0);
    EXPECT_EQ(now.background, 1);
    consoleColor(std::nullopt, 4);
    EXPECT_EQ(consoleColor().foreground, 0);
    EXPECT_EQ(consoleColor().background, 4);
}

// The tab moves from column 3 to 9, where c lands. Two backspaces then lead from column 10 to 8
// without erasing, so Z stands just before c. A line feed also returns to column 1, and a
// backspace in column 1 stays there.
TEST_F(ConsoleTest, ControlBytes) {
    consoleLocate(2, 1);
    consolePrint("ab\tc");
    EXPECT_EQ(headlessText(2, 1, 10), "ab      c ");
    consolePrint("\x08\x08Z");
    EXPECT_EQ(headlessText(2, 8, 3), "Zc ");
    consolePrint("\rQ\nR");
    EXPECT_EQ(headlessText(2, 1, 2), "Qb");
    EXPECT_EQ(headlessText(3, 1, 1), "R");
    consoleLocate(4, 1);
    consolePrint("\x08\x07");
    EXPECT_EQ(consoleCursorCol(), 1);
    EXPECT_EQ(headlessBeeps(), 1);
}

// A kept line is printed like any other, and shown again, in order with the other kept
// lines, once the display has been closed at the end: the reason the program ends with
// outlives its screen.
TEST_F(ConsoleTest, KeptLinesAreShownAgainAfterTheDisplayCloses) {
    // The block runs in a child process, because consoleExit ends the program. The pattern is
    // matched against the child's standard error, and the abort turns a wrong screen into a failed
    // exit code.
    EXPECT_EXIT(
        {
            headlessOpen();
            headlessShowKeptLinesAtExit();
            consolePrintKept("first reason");
            consolePrint("not kept", true);
            consolePrintKept("second reason");
            if (headlessText(1, 1, 12) != "first reason" || consoleCursorRow() != 4) std::abort();
            consoleExit(0);
        },
        ::testing::ExitedWithCode(0), "^first reason\nsecond reason\n$");
}

// Six digits fit in columns 75 to 80 and four wrap to row 25. Then 76 dashes fill that row, the
// 77th scrolls once, and four dashes and the exclamation mark stand on the new bottom row.
TEST_F(ConsoleTest, LongTextWrapsAndScrollsWhenMoreFollows) {
    consoleLocate(24, 75);
    consolePrint("0123456789");
    EXPECT_EQ(headlessText(24, 75, 6), "012345");
    EXPECT_EQ(headlessText(25, 1, 4), "6789");
    consolePrint(std::string(80, '-') + "!");
    EXPECT_EQ(headlessText(23, 75, 6), "012345");
    EXPECT_EQ(headlessText(24, 1, 6), "6789--");
    EXPECT_EQ(headlessText(25, 1, 6), "----! ");
}

TEST_F(ConsoleTest, ClearFillsWithCurrentColours) {
    consolePrint("junk");
    consoleColor(7, 1);
    consoleClear();
    EXPECT_EQ(headlessRow(1), std::string(80, ' '));
    EXPECT_EQ(headlessBg(25, 80), 1);
    EXPECT_EQ(consoleCursorRow(), 1);
    EXPECT_EQ(consoleCursorCol(), 1);
}

TEST_F(ConsoleTest, InkeyReturnsKeyStringsInOrder) {
    EXPECT_EQ(consoleInkey(), "");
    headlessType("a");
    headlessKey(std::string{'\xFF', 118});
    EXPECT_EQ(consoleInkey(), "a");
    EXPECT_EQ(consoleInkey(), std::string({'\xFF', 118}));
    EXPECT_EQ(consoleInkey(), "");
}

// The keys are all alike, so this fixes how many are kept, not which of the 600 are lost.
TEST_F(ConsoleTest, KeyQueueHolds512Keys) {
    headlessType(std::string(600, 'k'));
    int taken = 0;
    while (!consoleInkey().empty())
        ++taken;
    EXPECT_EQ(taken, ConsoleKeyQueueSize);
}

TEST_F(ConsoleTest, SleepBelow100IgnoresKeys) {
    headlessType("k", 10);
    consoleSleep(99);
    EXPECT_EQ(headlessNow(), 99);
    EXPECT_EQ(consoleInkey(), "k");
}

TEST_F(ConsoleTest, SleepOf100ReturnsAtOnceOnAKeyAlreadyPressed) {
    headlessType("k");
    consoleSleep(100);
    EXPECT_EQ(headlessNow(), 0);
    EXPECT_EQ(consoleInkey(), "k");
}

// A long sleep looks for keys every 50 ms, so a key at 430 is noticed at 450. It stays queued for
// the caller to read.
TEST_F(ConsoleTest, LongSleepReturnsWithin50MsOfAKeyAndKeepsIt) {
    headlessType("k", 430);
    consoleSleep(1000);
    EXPECT_EQ(headlessNow(), 450);
    EXPECT_EQ(consoleInkey(), "k");
}

// The key comes after the look at 950, so the sleep runs its full length.
TEST_F(ConsoleTest, LastStretchOfASleepDoesNotLook) {
    headlessType("k", 960);
    consoleSleep(1000);
    EXPECT_EQ(headlessNow(), 1000);
}

// The length need not be a multiple of 50. A negative length returns at once, except -1, which
// waits for a key.
TEST_F(ConsoleTest, LongSleepRunsToTheEndWithoutKeys) {
    consoleSleep(1234);
    EXPECT_EQ(headlessNow(), 1234);
    consoleSleep(-5);
    EXPECT_EQ(headlessNow(), 1234);
}

TEST_F(ConsoleTest, SleepForeverWaitsForAKey) {
    headlessType("k", 5000);
    consoleSleep(-1);
    EXPECT_GE(headlessNow(), 5000);
    EXPECT_LT(headlessNow(), 5050);
    EXPECT_EQ(consoleInkey(), "k");
}

TEST_F(ConsoleTest, DelayIgnoresKeys) {
    headlessType("k", 1);
    consoleDelay(1500);
    EXPECT_EQ(headlessNow(), 1500);
}

}  // namespace
