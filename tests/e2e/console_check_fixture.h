#pragma once
// console_check, the small program on the console's back end, in a real terminal on the test
// program's platform (platform_test.h): it shows the keys it gets, draws glyphs and colours,
// marks a file when its quit handler runs, and ends or crashes on request.
#include <gtest/gtest.h>

#include <string>

#include "platform_test.h"

class ConsoleCheckTest : public PlatformTest {
  protected:
    ConsoleCheckTest() { tool = "console_check"; }
    void SetUp() override {
        PlatformTest::SetUp();
        if (IsSkipped()) return;
        placeLibrary("none");  // it opens no board
        toolArguments = shellQuote(hostPath(path("quit.txt")));
    }
    // Starts it and waits for its whole screen (Wine draws the screen in pieces: the
    // bottom-right cell comes last).
    void startCheck() {
        start();
        ASSERT_TRUE(session->waitUntil([&] {
            return session->line(1) == "Console check" && session->cells()[24][79].text == "*";
        })) << session->text();
    }
    bool quitHandlerRan() const {
        return readFile(path("quit.txt")) == "quit handler ran" + lineEnd();
    }
};
