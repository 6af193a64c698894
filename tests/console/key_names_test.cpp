/*
 * Checks the helpers that wait for, discard and compare keys, using scheduled keys and the virtual
 * clock to show how long each one waits and which keys it leaves queued.
 */
#include "toolkit/console/key_names.h"

#include <gtest/gtest.h>

#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"

namespace {

class KeyWaitTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessOpen(); }
};

// The 10 ms pause comes before the read even when a key is already queued, so two keys cost 20 ms.
TEST_F(KeyWaitTest, WaitKeyPausesBeforeEveryRead) {
    headlessType("ab");
    std::string key = "old";
    WaitKey(key);
    EXPECT_EQ(key, "a");
    EXPECT_EQ(headlessNow(), 10);
    WaitKey(key);
    EXPECT_EQ(key, "b");
    EXPECT_EQ(headlessNow(), 20);
}

TEST_F(KeyWaitTest, WaitKeyTakesBothBytesOfAnExtendedKey) {
    headlessKey(KeyDown, 95);
    std::string key;
    WaitKey(key);
    EXPECT_EQ(key, KeyDown);
    EXPECT_EQ(headlessNow(), 100);
}

TEST_F(KeyWaitTest, FlushKeysEmptiesTheQueueWithoutWaiting) {
    FlushKeys();
    EXPECT_EQ(headlessNow(), 0);
    headlessType("xyz");
    FlushKeys();
    EXPECT_EQ(consoleInkey(), "");
    EXPECT_EQ(headlessNow(), 0);
}

TEST_F(KeyWaitTest, WaitKeyDiscardTakesTwoOfThree) {
    headlessType("123");
    WaitKeyDiscard();
    EXPECT_EQ(consoleInkey(), "3");
}

TEST_F(KeyWaitTest, PauseOnKeyWithoutKeyReturnsAfterHalfASecond) {
    PauseOnKey();
    EXPECT_EQ(headlessNow(), 500);
}

TEST_F(KeyWaitTest, PauseOnKeyWithEscReturnsAtOnce) {
    headlessKey(KeyEsc);
    headlessType("n");
    PauseOnKey();
    EXPECT_EQ(headlessNow(), 0);
    EXPECT_EQ(consoleInkey(), "n");
}

// The x is taken at once, the wait then runs until y arrives and takes it too, and z stays queued.
TEST_F(KeyWaitTest, PauseOnKeyWithOtherKeyWaitsForOneMore) {
    headlessType("x");
    headlessType("y", 3000);
    headlessType("z", 3000);
    PauseOnKey();
    EXPECT_GE(headlessNow(), 3000);
    EXPECT_EQ(consoleInkey(), "z");
}

// Folding also reaches the second byte of an extended key: 118 becomes 86 and 104 becomes 72.
// KeyCtrlPgDn holds the folded form, so a raw key must go through KeyUpper before it is compared.
// Codes outside the lower-case letters, such as 141, stay unchanged.
TEST(KeyUpperTest, FoldsOnlyLowerCaseLetters) {
    EXPECT_EQ(KeyUpper("q"), "Q");
    EXPECT_EQ(KeyUpper("1"), "1");
    EXPECT_EQ(KeyUpper(std::string{'\xFF', 118}), KeyCtrlPgDn);
    EXPECT_EQ(KeyUpper(std::string{'\xFF', 86}), KeyCtrlPgDn);
    EXPECT_NE(std::string({'\xFF', 118}), KeyCtrlPgDn);
    EXPECT_EQ(KeyUpper(KeyCtrlUp), KeyCtrlUp);
    EXPECT_EQ(KeyUpper(KeyCtrlPgUp), KeyCtrlPgUp);
    EXPECT_EQ(KeyUpper(std::string{'\xFF', 104}), KeyUp);  // Alt+F1 folds onto Up
    EXPECT_EQ(KeyUpper("\xE4"), "\xE4");
}

}  // namespace
