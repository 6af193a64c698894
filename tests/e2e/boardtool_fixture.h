#pragma once
// boardtool in a real terminal on the emulated board, on the test program's platform
// (platform_test.h). The tool runs from a copy in the test's directory, with the access
// library beside it: that directory is the tool's own, where the file selector starts and
// relative image names land.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform_test.h"

// What the board memory dump shows of the emulated board.
inline std::string addressLine(const std::string& address) {
    return "Current Addr : " + address + " <A><a>,<PgU>,<PgD>,<+>,<->,Up,Dwn,Lft,Rght";
}

// A grid line of the emulated board's memory pattern: each 32-bit word is C0DE0000h plus its
// offset, low byte first.
inline std::string patternLine(uint32_t windowStart, uint32_t lineOffset) {
    std::string line;
    char text[8];
    std::snprintf(text, sizeof text, "%02X  ", lineOffset);
    line += text;
    for (uint32_t word = 0; word < 4; ++word) {
        const uint32_t offset = windowStart + lineOffset + 4 * word;
        std::snprintf(text, sizeof text, "%02X %02X ", offset & 0xFF, (offset >> 8) & 0xFF);
        line += text;
        line += "DE C0 ";
    }
    return line;
}

class BoardToolTest : public PlatformTest {
  protected:
    BoardToolTest() { tool = "boardtool"; }
    void SetUp() override {
        PlatformTest::SetUp();
        if (IsSkipped()) return;
        start("PCIACCESS_LOG=" + shellQuote(hostPath(path("access.log"))));
        ASSERT_TRUE(session->waitForText(" <Q> Quit")) << session->text();
    }

    void openScreen(const std::string& key, const std::string& title) {
        session->sendText(key);
        ASSERT_TRUE(session->waitForLine(1, std::string(28, ' ') + title)) << session->text();
        ASSERT_TRUE(session->waitForText("Current Addr")) << session->text();
    }
    void backToMenu(const std::vector<std::string>& keyNames) {
        session->sendKeys(keyNames);
        ASSERT_TRUE(session->waitForLine(1, "Board Tool Menu")) << session->text();
    }
    void waitForMenu() {
        ASSERT_TRUE(session->waitForLine(2, "---------------")) << session->text();
    }
    // Saves the image under a new name typed into the file selector.
    void saveImage(const std::string& name) {
        session->sendText("s");
        ASSERT_TRUE(session->waitForLine(2, "  Save Config Image")) << session->text();
        session->sendKeys({"IC"});
        ASSERT_TRUE(session->waitForText("New File:?")) << session->text();
        session->sendText(name);
        session->sendKeys({"Enter"});
        waitForMenu();
    }
    // Loads the image file the selector offers first (the only one in the tool's directory).
    void loadImage(const std::string& expectedName) {
        session->sendText("l");
        ASSERT_TRUE(session->waitForLine(2, "  Load Config Image")) << session->text();
        ASSERT_TRUE(session->waitForText(expectedName)) << session->text();
        session->sendKeys({"Enter"});
        waitForMenu();
    }
};
