/*
 * Runs the message, alert and prompt helpers on the headless console and reads back text, colours,
 * cursor and leftover keys. Helpers that wait get their keys queued beforehand, some with an
 * arrival time, and headlessNow tells how far the console's clock has moved. Helpers that end the
 * program run inside EXPECT_EXIT, in a child process.
 */
#include "toolkit/console/screen_helpers.h"

#include <gtest/gtest.h>

#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"

namespace {

class ScreenHelpersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessOpen();
        // ScreenBackground is a global that one of the tests changes, so the defaults are set
        // again before each test.
        ScreenHelperDefaults();
    }
    // A screen with content and colours that a message must not disturb.
    void busyScreen() {
        // Row 24 is filled in colours 14 on 1, then the current colours become 10 on 2 and the
        // cursor is hidden at 7,33. The two colour pairs differ so that a test can tell restored
        // current colours from the row's old ones.
        consoleColor(14, 1);
        consoleClear();
        consoleLocate(24, 1);
        consolePrint(std::string(80, '#'));
        consoleColor(10, 2);
        consoleLocate(7, 33, 0);
    }
};

TEST_F(ScreenHelpersTest, ClearScreenUsesLightGreyOnTheDefaultBackground) {
    consoleColor(1, 4);
    consolePrint("x");
    ScreenBackground = 3;
    ClearScreen();
    EXPECT_EQ(headlessFg(10, 10), 7);
    EXPECT_EQ(headlessBg(10, 10), 3);
    EXPECT_EQ(headlessRow(1), std::string(80, ' '));
    EXPECT_EQ(consoleCursorRow(), 1);
}

TEST_F(ScreenHelpersTest, MessageIsPaddedTo78CharactersFromColumn2) {
    busyScreen();
    std::string text = "abc";
    // The first argument 0 shows the message and 1 removes it. The text is changed in place: one
    // leading blank, then padding up to 78 characters, which covers columns 2 to 79 and leaves the
    // '#' in columns 1 and 80.
    MsgLine(0, 24, 12, 15, text);
    EXPECT_EQ(text, " abc" + std::string(74, ' '));
    EXPECT_EQ(headlessText(24, 1, 5), "# abc");
    EXPECT_EQ(headlessText(24, 80, 1), "#");
    EXPECT_EQ(headlessFg(24, 3), 15);
    EXPECT_EQ(headlessBg(24, 79), 12);
    EXPECT_EQ(consoleCursorRow(), 24);
    EXPECT_EQ(consoleCursorCol(), 80);
    EXPECT_FALSE(headlessCursorVisible());
}

TEST_F(ScreenHelpersTest, LongMessageIsCutTo77Characters) {
    std::string text(100, 'm');
    MsgLine(0, 3, 1, 7, text);
    // The leading blank counts towards the 78 columns, so 77 of the 100 letters remain.
    EXPECT_EQ(text, " " + std::string(77, 'm'));
}

TEST_F(ScreenHelpersTest, RemovingAMessagePutsBackColoursAndCursor) {
    busyScreen();
    std::string text = "gone soon";
    MsgLine(0, 24, 12, 15, text);
    MsgLine(1, 24, 12, 15, text);
    // Removal blanks columns 1 to 79 instead of bringing back the row's old content: the '#' that
    // the message left in column 1 is gone too. The blanks take the caller's colours, 10 on 2, not
    // the 14 on 1 the row had before.
    EXPECT_EQ(headlessText(24, 1, 79), std::string(79, ' '));
    EXPECT_EQ(headlessText(24, 80, 1), "#");
    EXPECT_EQ(headlessFg(24, 40), 10);
    EXPECT_EQ(headlessBg(24, 40), 2);
    EXPECT_EQ(consoleCursorRow(), 7);
    EXPECT_EQ(consoleCursorCol(), 33);
    EXPECT_EQ(consoleColor().foreground, 10);
}

TEST_F(ScreenHelpersTest, MessagesOnDifferentRowsKeepSeparateSlots) {
    std::string first = "one", second = "two";
    consoleLocate(5, 5);
    MsgLine(0, 10, 1, 15, first);
    MsgLine(0, 11, 4, 15, second);
    // The messages are removed in reverse order. The first saved cursor 5,5 and the second saved
    // the place on row 10 where the first had left it, so with one shared slot the last removal
    // could not return to 5,5.
    MsgLine(1, 11, 4, 15, second);
    EXPECT_EQ(headlessText(10, 3, 3), "one");
    EXPECT_EQ(consoleCursorRow(), 10);  // where the second message found it
    MsgLine(1, 10, 1, 15, first);
    EXPECT_EQ(consoleCursorRow(), 5);
    EXPECT_EQ(consoleCursorCol(), 5);
}

TEST_F(ScreenHelpersTest, StatusMessageStaysAndColoursComeBack) {
    busyScreen();
    std::string text = "ready";
    // StatusMsg puts colours and cursor back by itself, so no removing call follows and the text
    // stays.
    StatusMsg(25, 1, 14, text);
    EXPECT_EQ(headlessText(25, 3, 5), "ready");
    EXPECT_EQ(consoleColor().foreground, 10);
    EXPECT_EQ(consoleCursorRow(), 7);
    EXPECT_EQ(consoleCursorCol(), 33);
}

TEST_F(ScreenHelpersTest, AlertWaitsForAKeyAndRemovesItself) {
    busyScreen();
    headlessType("x", 2000);
    std::string text = "Device does not match", key;
    // A time of 0 means waiting for a key without limit; the key comes at 2000.
    AlertLine(24, 12, 15, text, key, 0);
    EXPECT_EQ(key, "x");
    EXPECT_GE(headlessNow(), 2000);
    EXPECT_EQ(headlessText(24, 1, 79), std::string(79, ' '));
}

TEST_F(ScreenHelpersTest, TimedAlertIgnoresKeysThenTakesTheFirst) {
    headlessType("a", 100);
    headlessType("b", 200);
    std::string text = "wait", key = "old";
    // With a time given, the alert stays up for the full 500 although "a" arrives at 100. It then
    // takes that first key and leaves "b" in the queue.
    AlertLine(10, 1, 15, text, key, 500);
    EXPECT_EQ(headlessNow(), 500);
    EXPECT_EQ(key, "a");
    EXPECT_EQ(consoleInkey(), "b");
}

TEST_F(ScreenHelpersTest, TimedAlertWithoutKeyGivesEmptyKey) {
    std::string text = "wait", key = "old";
    AlertLine(10, 1, 15, text, key, 500);
    // The old content of key is overwritten even when no key came, so a caller can test for an
    // empty string.
    EXPECT_EQ(key, "");
}

TEST_F(ScreenHelpersTest, HomeAtAnErrorAlertEndsTheProgram) {
    // The key is queued inside the block, so it exists in the child process alone and the parent's
    // queue stays empty.
    EXPECT_EXIT(
        {
            headlessKey(KeyHome);
            std::string text = "bad";
            ErrorAlert(text);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ScreenHelpersTest, ContinuePromptShowsHelpOnOtherKeys) {
    // "A" is not a key the prompt accepts, so it brings up the help for about 1500 before the
    // message returns; F9 then ends the prompt.
    headlessType("A");
    headlessKey(KeyF9, 5000);
    std::string text = "Board stopped", key;
    ContinuePrompt(20, 4, 15, text, key);
    EXPECT_EQ(key, KeyF9);
    EXPECT_GE(headlessNow(), 1510);
    EXPECT_EQ(headlessText(20, 1, 79), std::string(79, ' '));
}

TEST_F(ScreenHelpersTest, ContinuePromptHelpTextIsShownThenTheMessage) {
    headlessType("A");
    // No key follows "A", so the wait runs into the stall limit and throws. At 1600 the limit
    // falls just after the help has gone, which freezes the screen with the message back on it.
    headlessSetStallLimit(1600);
    std::string text = "Board stopped", key;
    EXPECT_THROW(ContinuePrompt(20, 4, 15, text, key), std::runtime_error);
    EXPECT_EQ(headlessText(20, 2, 14), " Board stopped");
    EXPECT_GE(headlessNow(), 1500);
}

TEST_F(ScreenHelpersTest, ContinuePromptAcceptsCtrlR) {
    headlessType("\x12");
    std::string text = "again?", key;
    ContinuePrompt(20, 4, 15, text, key);
    EXPECT_EQ(key, "\x12");
}

TEST_F(ScreenHelpersTest, F10AndF11AtTheContinuePromptEndTheProgram) {
    for (const std::string& abort : {KeyF10, KeyF11}) {
        EXPECT_EXIT(
            {
                headlessKey(abort);
                std::string text = "stop?";
                std::string key;
                ContinuePrompt(20, 4, 15, text, key);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(ScreenHelpersTest, ClearRowOnTheBottomRowDoesNotScroll) {
    consoleLocate(1, 1);
    consolePrint("top");
    consoleLocate(25, 1);
    consolePrint("bottom");
    // Blanking the last column of the bottom row could scroll the screen. "top" still on row 1
    // shows that it did not, and the "x" shows that the cursor went back to column 1.
    ClearRow(25);
    consolePrint("x");
    EXPECT_EQ(headlessText(1, 1, 3), "top");
    EXPECT_EQ(headlessText(25, 1, 3), "x  ");
}

TEST_F(ScreenHelpersTest, PressAnyKeyPrintsItsLinesAndTakesTheKey) {
    headlessType("k");
    PressAnyKey();
    EXPECT_EQ(headlessText(2, 1, 25), "Press any key to continue");
    EXPECT_EQ(consoleCursorRow(), 4);
    // The key that ended the wait has been taken from the queue, unlike with PressAnyKeyWait
    // below.
    EXPECT_EQ(consoleInkey(), "");
}

TEST_F(ScreenHelpersTest, PressAnyKeyWaitLeavesTheKeyQueued) {
    headlessType("k", 300);
    PressAnyKeyWait(-1);
    EXPECT_EQ(headlessText(2, 1, 25), "Press any key to continue");
    EXPECT_EQ(consoleInkey(), "k");
}

TEST_F(ScreenHelpersTest, GraphicsScreenSetsThePaletteAndClears) {
    // The cursor is hidden here so that the later check proves GraphicsScreen shows it again.
    consoleLocate(3, 3, 0);
    GraphicsScreen();
    EXPECT_EQ(headlessPalette(1), 230);
    EXPECT_EQ(headlessPalette(4), 125 * 65536 + 20 * 256);
    EXPECT_EQ(headlessPalette(15), 0xFFFFFF);
    // Entry 2 is one that GraphicsScreen leaves alone, and -1 is what such an entry reads.
    EXPECT_EQ(headlessPalette(2), -1);
    EXPECT_TRUE(headlessCursorVisible());
    EXPECT_EQ(consoleCursorRow(), 1);
}

}  // namespace
