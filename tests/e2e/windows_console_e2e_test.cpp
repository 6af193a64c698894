// The console's Windows back end in the ways that are Windows' own, under Wine in a real
// terminal: a console too small that Wine cannot resize, and a crash caught before the process
// goes. What the console does alike on both platforms is in console_e2e_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/console_check_fixture.h"

namespace {

using WindowsConsoleTest = ConsoleCheckTest;

// A console smaller than the screen shows the request to enlarge it instead, and keys typed
// meanwhile are dropped: F10 does not end the program. (Wine's console keeps the size its pane had
// when it started, so the screen never fits here; Ctrl+C still ends the program.)
TEST_F(WindowsConsoleTest, ASmallConsoleAsksToBeEnlargedAndDropsKeys) {
    start("", 60, 20);  // Wine's console takes the pane's size and cannot change it
    ASSERT_TRUE(session->waitForLine(1, "Please enlarge the terminal to 80 x 25 (it is 60 x 20)"))
        << session->text();
    EXPECT_EQ(session->text().find("Console check"), std::string::npos);
    session->sendKeys({"F10"});
    session->sendText("x");
    EXPECT_FALSE(session->waitForAfterCommand(2000)) << "F10 came through: " << session->text();
    session->sendKeys({"C-c"});
    expectEndedAndGivenBack();
    EXPECT_TRUE(quitHandlerRan());
}

// A crash gives the console back before the process goes.
TEST_F(WindowsConsoleTest, ACrashGivesTheConsoleBack) {
    startCheck();
    session->sendKeys({"F12"});
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    EXPECT_NE(session->commandStatus(), 0);
    EXPECT_EQ(consoleAfter(), consoleBefore());
    EXPECT_FALSE(quitHandlerRan());
}

}  // namespace
