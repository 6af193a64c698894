// boardtool.exe's file selector on Windows' drives, under Wine in a real terminal on our
// emulator DLL: walking drive Z: (where Wine puts the Linux root) up to its root and back
// down, a drive letter on the path field, and the chosen image loaded. What boardtool does
// alike on both platforms is in boardtool_e2e_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/e2e/windows_tool_fixture.h"

namespace {

namespace fs = std::filesystem;

// A configuration image whose vendor and device identifiers show on boardtool's menu.
void writeImage(const std::string& file, unsigned char vendorLow, unsigned char deviceLow) {
    std::string image(256, '\0');
    image[0] = static_cast<char>(vendorLow);
    image[1] = 0x12;
    image[2] = static_cast<char>(deviceLow);
    image[3] = 0x56;
    std::ofstream(file, std::ios::binary) << image;
}

// The test's directory has a name of letters alone under /tmp, so that typing it finds it in
// the selector's list; boardtool runs from a copy in its "tool" folder.
class WindowsBoardtoolTest : public WindowsToolTest {
  protected:
    WindowsBoardtoolTest() { tool = "boardtool"; }
    void SetUp() override {
        if (!windowsBuildRunsHere()) GTEST_SKIP() << CannotRunHereReason;
        std::random_device random;
        std::uniform_int_distribution<int> letter('A', 'Z');
        do {
            name = "WINSEL";
            for (int i = 0; i < 8; ++i)
                name += static_cast<char>(letter(random));
            directory = "/tmp/" + name;
        } while (!fs::create_directory(directory));
        fs::create_directory(path("tool"));
        installToolIn(path("tool"));
        writeImage(path("LOG9.img"), 0x34, 0x78);
        writeImage(path("LOG10.img"), 0xAB, 0xCD);
        start();
        ASSERT_TRUE(session->waitForText(" <Q> Quit")) << session->text();
    }

    bool waitForPath(const std::string& windowsDirectory) {
        return session->waitForLine(4, "  Path: " + windowsDirectory);
    }
    // A list row's entry: the directory list from column 3, the file list from column 39.
    std::string dirEntry(int listRow) { return entryAt(listRow, 2); }
    std::string fileEntry(int listRow) { return entryAt(listRow, 38); }
    std::string entryAt(int listRow, size_t column) {
        std::string row = session->line(6 + listRow);
        std::string entry = row.size() > column ? row.substr(column, 33) : "";
        return entry.substr(0, entry.find(' '));
    }
    // Enter on ".." of the directory list, which has the focus and its cursor on ".", where
    // entering a directory puts it.
    void up(const std::string& to) {
        session->sendKeys({"Down", "Enter"});
        ASSERT_TRUE(waitForPath(to)) << session->text();
    }

    bool listsDirectory(const std::string& entry) {
        for (int row = 1; row <= 14; ++row) {
            if (dirEntry(row) == entry) return true;
        }
        return false;
    }

    std::string name;
};

TEST_F(WindowsBoardtoolTest, SelectorWalksDriveZUpToItsRootAndBackDown) {
    session->sendText("L");
    ASSERT_TRUE(session->waitForText("Files: *.img")) << session->text();
    ASSERT_TRUE(waitForPath(windowsPath(path("tool")))) << session->text();
    session->sendKeys({"BTab"});  // from the file list to the directory list
    ASSERT_NO_FATAL_FAILURE(up(windowsPath(directory)));
    ASSERT_NO_FATAL_FAILURE(up("Z:\\tmp"));
    ASSERT_NO_FATAL_FAILURE(up("Z:\\"));
    // A drive's root lists no "." or "..": Linux's top folders come first.
    EXPECT_NE(dirEntry(1), ".");
    EXPECT_NE(dirEntry(2), "..");
    session->sendText("tmp");  // type-ahead
    session->sendKeys({"Enter"});
    ASSERT_TRUE(waitForPath("Z:\\tmp")) << session->text();
    session->sendKeys({"Tab", "BTab"});  // a new type-ahead prefix: away to the files and back
    session->sendText(name);
    session->sendKeys({"Enter"});
    ASSERT_TRUE(waitForPath(windowsPath(directory))) << session->text();
    EXPECT_EQ(dirEntry(1), ".");
    EXPECT_EQ(dirEntry(2), "..");
    EXPECT_EQ(dirEntry(3), "tool");
    EXPECT_EQ(fileEntry(1), "LOG9.img");
    EXPECT_EQ(fileEntry(2), "LOG10.img");
    session->sendKeys({"Tab", "Down", "Enter"});
    ASSERT_TRUE(session->waitForText("Config Image Vendor/Device: 12AB/56CD")) << session->text();
    session->sendText("q");
    expectEndedAndGivenBack();
}

// On the path field a letter goes to the root of that drive; a drive that is not there leaves
// the directory as it was.
TEST_F(WindowsBoardtoolTest, ADriveLetterOnThePathFieldGoesToThatDrivesRoot) {
    session->sendText("L");
    ASSERT_TRUE(session->waitForText("Files: *.img")) << session->text();
    session->sendKeys({"Tab"});  // from the file list to the path field
    session->sendText("c");
    ASSERT_TRUE(waitForPath("C:\\")) << session->text();
    EXPECT_TRUE(listsDirectory("windows")) << session->text();
    // Q: is no drive; Tab then takes the focus to the directory list, which shows when the
    // letter has been dealt with.
    session->sendText("q");
    session->sendKeys({"Tab"});
    ASSERT_TRUE(session->waitUntil([&] {
        return session->cells()[3][8].background != TerminalColour::White;
    })) << session->text();
    EXPECT_TRUE(waitForPath("C:\\")) << session->text();
    session->sendKeys({"BTab"});
    session->sendText("z");
    ASSERT_TRUE(waitForPath("Z:\\")) << session->text();
    session->sendKeys({"Escape"});
    ASSERT_TRUE(session->waitForText(" <Q> Quit")) << session->text();
    session->sendText("q");
    expectEndedAndGivenBack();
}

// A listed file whose name is a device's (con.img, which NTFS holds when made through \\?\)
// is refused, not opened as the console: the load ends at once with the reason on row 24, keys
// stay keys, and the image is not the file's.
TEST_F(WindowsBoardtoolTest, AFileNamedAfterADeviceIsNotLoaded) {
    writeImage(path("tool/con.img"), 0xAB, 0xCD);
    session->sendText("L");
    ASSERT_TRUE(session->waitForText("Files: *.img")) << session->text();
    ASSERT_TRUE(session->waitUntil([&] { return fileEntry(1) == "con.img"; })) << session->text();
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(24, "  con.img not loaded: Not a regular file."))
        << session->text();
    session->sendText("x");
    ASSERT_TRUE(session->waitUntil([&] {
        return session->text().find("Files: *.img") == std::string::npos &&
               session->text().find(" <Q> Quit") != std::string::npos;
    })) << session->text();
    EXPECT_EQ(session->text().find("12AB/56CD"), std::string::npos) << session->text();
    session->sendText("q");
    expectEndedAndGivenBack();
}

}  // namespace
