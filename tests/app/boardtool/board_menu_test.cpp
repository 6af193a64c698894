/*
 * Drives the board tool's menu on an emulated board by queuing keys, running BoardMenuPass() and
 * reading back the headless screen, the image files and the board's config space. A pass draws the
 * menu and handles one choice, and its result says whether the menu goes on. Load and save work
 * between files and the shared configImage, while the write step moves that image to the board
 * only if its identity fits. Keys are queued before the pass that consumes them.
 */
#include "app/boardtool/board_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "board/access_binding.h"
#include "board/board_open.h"
#include "tests/board/emulated_board.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/files/program_directory.h"

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the config space from the board itself, so tests can tell a change on the board from one
// in configImage. The string gets its 256 bytes first because the call writes straight into its
// storage.
std::string boardConfig() {
    std::string bytes(256, '\0');
    pcieDll.ReadWriteConfigSpace(bytes.data(), 256, 0, -1);
    return bytes;
}

class BoardMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        emulatedBoardOpen();
        ChangeToProgramDirectory();
    }
    void TearDown() override { emulatedBoardClose(); }

    std::string toolFile(const std::string& name) const {
        return emulatedBoardDirectory() + "/" + name;
    }
};

TEST_F(BoardMenuTest, ListsItsKeysAndTheImageIdentity) {
    headlessType("Q");
    EXPECT_FALSE(BoardMenuPass());
    const char* const rows[] = {
        "Board Tool Menu",
        "---------------",
        "",
        " <D> Board Memory Dump",
        " <C> Config Space Dump",
        "",
        " <S> Save Config Image",
        " <L> Load Config Image",
        " <W> Write Config Image to Board",
        " Config Image Vendor/Device: 1172/5680",
        "",
        " <Q> Quit",
    };
    // Screen rows count from 1 and the array from 0, so row 10 is rows[9]. Padding to 80 columns
    // makes leftover characters fail the test too.
    for (int row = 1; row <= 12; ++row) {
        const std::string want = rows[row - 1];
        EXPECT_EQ(headlessRow(row), want + std::string(80 - want.size(), ' ')) << row;
    }
}

TEST_F(BoardMenuTest, QAndEscQuitInEitherCaseAndOtherKeysRedraw) {
    for (const std::string& key : {std::string("Q"), std::string("q"), KeyEsc}) {
        headlessKey(key);
        EXPECT_FALSE(BoardMenuPass()) << key;
    }
    for (const std::string& key : {std::string("x"), KeyF9, std::string("1")}) {
        headlessKey(key);
        EXPECT_TRUE(BoardMenuPass()) << key;
    }
}

TEST_F(BoardMenuTest, DumpKeysOpenTheDumpScreens) {
    headlessType("d");
    // The second argument is the time the key arrives. This Q closes the dump and not the menu,
    // which is why the pass still returns true.
    headlessType("Q", 100);
    EXPECT_TRUE(BoardMenuPass());
    EXPECT_EQ(headlessText(1, 29, 8), "Bar Dump");
    EXPECT_EQ(headlessText(5, 1, 16), "00  00 00 DE C0 ");
    headlessType("c", 200);
    headlessKey(KeyEsc, 300);
    EXPECT_TRUE(BoardMenuPass());
    EXPECT_EQ(headlessText(1, 29, 17), "Config Space Dump");
    // The identifiers are stored low byte first: 72 11 80 56 is the 1172/5680 of the menu's
    // identity row.
    EXPECT_EQ(headlessText(5, 1, 16), "00  72 11 80 56 ");
}

TEST_F(BoardMenuTest, SaveTakesANewNameFromTheSelector) {
    headlessType("s");
    // Ins lets a new name be typed in the selector; the typed "board" ends up as board.img.
    headlessKey(KeyIns);
    headlessType("board\r");
    EXPECT_TRUE(BoardMenuPass());
    const std::string saved = fileBytes(toolFile("board.img"));
    EXPECT_EQ(saved, std::string(configImage.begin(), configImage.end()));
    EXPECT_EQ(saved.substr(0, 4), "\x72\x11\x80\x56");
}

TEST_F(BoardMenuTest, EscInTheSelectorSavesNothing) {
    headlessType("s");
    headlessKey(KeyEsc);
    EXPECT_TRUE(BoardMenuPass());
    for (const auto& entry : std::filesystem::directory_iterator(emulatedBoardDirectory()))
        EXPECT_NE(entry.path().extension(), ".img") << entry.path();
}

TEST_F(BoardMenuTest, LoadedImageOfAnotherDeviceIsShownAndNotWrittenBack) {
    std::string image = boardConfig();
    // Bytes 2 and 3 hold the device identifier low byte first, so 34 12 is shown as 1234.
    image[2] = '\x34';
    image[3] = '\x12';
    // The board accepts a write to this byte, as the next test relies on, so a write that slipped
    // through could show in the final comparison.
    image[0x3C] = '\x05';
    // The unnamed stream closes at the end of the statement, so the whole image is on disk before
    // the menu loads it.
    std::ofstream(toolFile("other.img"), std::ios::binary) << image;
    const std::string before = boardConfig();

    headlessType("l\r");
    EXPECT_TRUE(BoardMenuPass());
    EXPECT_EQ(std::string(configImage.begin(), configImage.end()), image);
    headlessType("w");
    // The key comes late on purpose: the clock can reach 5000 only if the alert really waits for
    // it.
    headlessType("x", 5000);
    EXPECT_TRUE(BoardMenuPass());
    EXPECT_GE(headlessNow(), 5000) << "the mismatch alert waited for a key";
    EXPECT_EQ(headlessText(10, 1, 38), " Config Image Vendor/Device: 1172/1234");
    EXPECT_EQ(boardConfig(), before);
}

TEST_F(BoardMenuTest, LoadedImageOfTheSameDeviceIsWrittenBack) {
    std::string image = boardConfig();
    image[0x3C] = '\x05';  // the interrupt line, which the board lets software set
    std::ofstream(toolFile("same.img"), std::ios::binary) << image;
    headlessType("l\r");
    EXPECT_TRUE(BoardMenuPass());
    headlessType("W");
    EXPECT_TRUE(BoardMenuPass());
    EXPECT_EQ(boardConfig()[0x3C], '\x05');
    EXPECT_EQ(headlessText(24, 1, 80), std::string(80, ' ')) << "no alert";
}

}  // namespace
