// boardtool in a real terminal on the emulated board, on Linux and on Windows under Wine
// alike (platform_test.h): the menu, the dumps' keys that leave them, the configuration dump
// showing the board's header, and the configuration image going to a file, coming back from one and
// written back only to the same device.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/boardtool_fixture.h"
#include "tests/e2e/dump_grid.h"

namespace {

TEST_F(BoardToolTest, MenuRowsAndQuit) {
    const std::string rows[] = {
        "Board Tool Menu",        "---------------",        "",
        " <D> Board Memory Dump", " <C> Config Space Dump", "",
        " <S> Save Config Image", " <L> Load Config Image", " <W> Write Config Image to Board",
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(session->line(static_cast<int>(i) + 1), rows[i]);
    EXPECT_EQ(session->line(10).rfind(" Config Image Vendor/Device: ", 0), 0u);
    session->sendText("q");
    expectEndedAndGivenBack();
}

TEST_F(BoardToolTest, UpperCaseQAndEscLeaveTheDumpsAndLowerCaseQDoesNot) {
    openScreen("d", "Bar Dump");
    session->sendText("qD");
    ASSERT_TRUE(session->waitForLine(24, addressLine("0000000100"))) << "q left the dump";
    backToMenu({"Q"});
    openScreen("c", "Config Space Dump");
    session->sendText("q ");
    ASSERT_TRUE(session->waitForLine(25, "Val : 1172")) << "q left the dump";
    backToMenu({"Escape"});
    openScreen("D", "Bar Dump");
    backToMenu({"Escape"});
    session->sendText("Q");
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    EXPECT_EQ(session->commandStatus(), 0);
}

TEST_F(BoardToolTest, ConfigurationDumpShowsTheBoardHeaderAndTheSavedImageHoldsIt) {
    openScreen("c", "Config Space Dump");
    EXPECT_EQ(session->line(2), std::string(28, ' ') + std::string(17, '-'));
    ASSERT_TRUE(session->waitUntil([&] {
        return session->line(5).substr(0, 15) == "00  72 11 80 56";
    })) << session->text();
    const std::string shown = dumpGridBytes(*session);
    backToMenu({"Q"});

    saveImage("board");
    EXPECT_EQ(readFile(path("board.img")), shown);
}

TEST_F(BoardToolTest, ImageOfAnotherDeviceIsNotWrittenBack) {
    std::string image(256, '\0');
    image[0] = '\x72';
    image[1] = '\x11';
    image[2] = '\x34';
    image[3] = '\x12';
    image[0x3C] = '\x05';
    std::ofstream(path("other.img"), std::ios::binary) << image;
    loadImage("other.img");
    EXPECT_TRUE(session->waitForText("Config Image Vendor/Device: 1172/1234")) << session->text();

    session->sendText("w");
    ASSERT_TRUE(session->waitForLine(24, "  Device does not match")) << session->text();
    EXPECT_EQ(session->cells()[23][2].background, TerminalColour::LightRed);
    session->sendText("x");
    ASSERT_TRUE(session->waitUntil(
        [&] { return session->text().find("Device does not match") == std::string::npos; }));

    openScreen("c", "Config Space Dump");
    EXPECT_TRUE(session->waitUntil([&] {
        return session->line(8).substr(0, 52) ==
               "30  00 00 00 00 40 00 00 00 00 00 00 00 0B 01 00 00 ";
    })) << session->text();
}

// An image shorter than 256 bytes loads with zeros after it, and says so before anybody
// writes those zeros back over the board's command register and BARs.
TEST_F(BoardToolTest, AShortImageSaysSoOnRow24) {
    std::ofstream(path("short.img"), std::ios::binary) << std::string("\x72\x11\x80\x56");
    session->sendText("l");
    ASSERT_TRUE(session->waitForLine(2, "  Load Config Image")) << session->text();
    ASSERT_TRUE(session->waitForText("short.img")) << session->text();
    session->sendKeys({"Enter"});
    ASSERT_TRUE(
        session->waitForLine(24, "  short.img holds 4 bytes; the image's other 252 are zeros"))
        << session->text();
    EXPECT_EQ(session->cells()[23][2].background, TerminalColour::LightRed);
    session->sendText("x");
    waitForMenu();
    EXPECT_TRUE(session->waitForText("Config Image Vendor/Device: 1172/5680")) << session->text();
}

TEST_F(BoardToolTest, ImageOfTheSameDeviceIsWrittenBack) {
    saveImage("same");
    std::string image = readFile(path("same.img"));
    ASSERT_EQ(image.size(), 256u);
    image[0x3C] = '\x05';  // the interrupt line, which the board lets software set
    std::ofstream(path("same.img"), std::ios::binary) << image;
    loadImage("same.img");

    session->sendText("w");
    openScreen("c", "Config Space Dump");
    EXPECT_TRUE(session->waitUntil([&] {
        return session->line(8).substr(0, 52) ==
               "30  00 00 00 00 40 00 00 00 00 00 00 00 05 01 00 00 ";
    })) << session->text();
    EXPECT_EQ(session->text().find("Device does not match"), std::string::npos);
}

}  // namespace
