// The file selector in a real terminal, opened from boardtool on the emulated board: it lists
// a prepared directory in its orderings, walks through it, makes a directory with Ins and
// hands the chosen file back to the tool, which loads or saves its configuration image there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const fs::path BoardTool = BOARDTOOL_PATH;

// A configuration image whose vendor and device identifiers show on boardtool's menu.
void writeImage(const fs::path& file, unsigned char vendorLow, unsigned char deviceLow) {
    std::string image(256, '\0');
    image[0] = static_cast<char>(vendorLow);
    image[1] = 0x12;
    image[2] = static_cast<char>(deviceLow);
    image[3] = 0x56;
    std::ofstream(file, std::ios::binary) << image;
}

class SelectorEndToEndTest : public ::testing::Test {
  protected:
    // The prepared directory holds two images, a text file and a subdirectory; boardtool runs
    // from a copy in its "tool" subdirectory, where the selector therefore starts.
    void SetUp() override {
        directory = makeTestDirectory();
        fs::create_directory(directory / "tool");
        fs::create_directory(directory / "archive");
        for (const fs::path& file : {BoardTool, BoardTool.parent_path() / "libPCIAccessDll.so"})
            fs::copy_file(file, directory / "tool" / file.filename());
        writeImage(directory / "LOG9.img", 0x34, 0x78);
        writeImage(directory / "LOG10.img", 0xAB, 0xCD);
        std::ofstream(directory / "notes.txt") << "not an image\n";
        // The pane's shell writes the tool's exit status down: tmux does not always learn it.
        session = std::make_unique<TmuxSession>(
            "env PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none RXLOG_LOCK_DIR=" +
                shellQuote(directory.string()) + " " +
                shellQuote((directory / "tool" / "boardtool").string()),
            ":");
        ASSERT_TRUE(session->waitForText(" <Q> Quit")) << session->text();
    }
    void TearDown() override {
        session.reset();
        fs::remove_all(directory);
    }

    // Opens the selector with a menu key and waits for its file list header.
    void openSelector(const std::string& menuKey, const std::string& title) {
        session->sendText(menuKey);
        ASSERT_TRUE(session->waitForLine(2, "  " + title)) << session->text();
        ASSERT_TRUE(session->waitForText("Files: *.img")) << session->text();
    }
    bool waitForPath(const fs::path& path) {
        return session->waitForLine(4, "  Path: " + path.string());
    }
    // From the file list to the directory list, then Enter on "..".
    void upFromTool() {
        ASSERT_TRUE(waitForPath(directory / "tool")) << session->text();
        session->sendKeys({"BTab", "Down", "Enter"});
        ASSERT_TRUE(waitForPath(directory)) << session->text();
    }
    // A list row's entry: the directory list from column 3, the file list from column 39.
    std::string dirEntry(int listRow) { return entryAt(listRow, 2); }
    std::string fileEntry(int listRow) { return entryAt(listRow, 38); }
    std::string entryAt(int listRow, size_t column) {
        std::string row = session->line(6 + listRow);
        std::string entry = row.size() > column ? row.substr(column, 33) : "";
        return entry.substr(0, entry.find(' '));
    }

    fs::path directory;
    std::unique_ptr<TmuxSession> session;
};

TEST_F(SelectorEndToEndTest, LoadListsThePreparedDirectoryAndReturnsTheChosenFile) {
    ASSERT_NO_FATAL_FAILURE(openSelector("L", "Load Config Image"));
    EXPECT_EQ(session->cells()[1][1].background, TerminalColour::Blue);
    ASSERT_NO_FATAL_FAILURE(upFromTool());
    EXPECT_EQ(dirEntry(1), ".");
    EXPECT_EQ(dirEntry(2), "..");
    EXPECT_EQ(dirEntry(3), "archive");
    EXPECT_EQ(dirEntry(4), "tool");
    EXPECT_EQ(fileEntry(1), "LOG9.img");
    EXPECT_EQ(fileEntry(2), "LOG10.img");
    EXPECT_EQ(fileEntry(3), "");
    EXPECT_FALSE(session->cursor().visible);

    session->sendKeys({"Tab", "Down", "Up", "Enter"});
    EXPECT_TRUE(session->waitForText("Config Image Vendor/Device: 1234/5678")) << session->text();
    session->sendText("Q");
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    EXPECT_EQ(session->commandStatus(), 0);
}

TEST_F(SelectorEndToEndTest, SaveMakesADirectoryWithInsAndSavesUnderANewName) {
    ASSERT_NO_FATAL_FAILURE(openSelector("S", "Save Config Image"));
    EXPECT_EQ(session->cells()[1][1].background, TerminalColour::Red);
    ASSERT_NO_FATAL_FAILURE(upFromTool());

    session->sendKeys({"IC"});
    ASSERT_TRUE(session->waitForText(" Make New dir:?")) << session->text();
    EXPECT_TRUE(session->cursor().visible);
    session->sendText("fresh");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitUntil([&] { return dirEntry(4) == "fresh"; })) << session->text();
    EXPECT_TRUE(fs::is_directory(directory / "fresh"));

    session->sendText("f");  // type-ahead onto the new directory, opened with keypad Enter
    session->sendKeys({"KPEnter"});
    ASSERT_TRUE(waitForPath(directory / "fresh")) << session->text();
    session->sendKeys({"Tab", "IC"});
    ASSERT_TRUE(session->waitForText(" New File:?")) << session->text();
    session->sendText("board");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(1, "Board Tool Menu")) << session->text();
    EXPECT_EQ(fs::file_size(directory / "fresh" / "board.img"), 256u);
    session->sendText("Q");
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    EXPECT_EQ(session->commandStatus(), 0);
}

// Typing the name of an existing image saves over that very image, whatever the list's order
// and the letter case typed; a file made after the selector read its list is asked about too.
TEST_F(SelectorEndToEndTest, SaveOverATypedExistingNameWritesThatVeryFile) {
    for (const char* name : {"alpha.img", "report.img", "zulu.img"})
        writeImage(directory / name, 0x34, 0x78);
    const std::string untouched = readFile((directory / "zulu.img").string());
    ASSERT_NO_FATAL_FAILURE(openSelector("S", "Save Config Image"));
    ASSERT_NO_FATAL_FAILURE(upFromTool());
    session->sendKeys({"Tab", "IC"});
    ASSERT_TRUE(session->waitForText(" New File:?")) << session->text();
    session->sendText("Report");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForText("File Sel Keys")) << session->text();
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForText(" File Already Exists! Continue [N]?")) << session->text();
    session->sendText("y");
    ASSERT_TRUE(session->waitForLine(1, "Board Tool Menu")) << session->text();
    const std::string saved = readFile((directory / "report.img").string());
    ASSERT_EQ(saved.size(), 256u);
    EXPECT_EQ(saved.substr(0, 4), "\x72\x11\x80\x56");  // the board's own identity
    EXPECT_EQ(readFile((directory / "zulu.img").string()), untouched);

    ASSERT_NO_FATAL_FAILURE(openSelector("S", "Save Config Image"));
    ASSERT_NO_FATAL_FAILURE(upFromTool());
    std::ofstream(directory / "late.img") << "made while the selector was open\n";
    session->sendKeys({"Tab", "IC"});
    ASSERT_TRUE(session->waitForText(" New File:?")) << session->text();
    session->sendText("late");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitUntil([&] { return fileEntry(2) == "late.img"; })) << session->text();
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForText(" File Already Exists! Continue [N]?")) << session->text();
    session->sendText("n");
    session->sendKeys({"Escape"});
    ASSERT_TRUE(session->waitForLine(1, "Board Tool Menu")) << session->text();
    EXPECT_EQ(readFile((directory / "late.img").string()), "made while the selector was open\n");
    session->sendText("Q");
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    EXPECT_EQ(session->commandStatus(), 0);
}

// A directory removed from another shell while the selector shows it: taking a file there,
// or going into one of its subdirectories, leads nowhere (the lists are read again, empty),
// while ".." still goes up to its parent; the tool goes on and ends normally.
struct RemovedDirectoryCase {
    const char* name;
    std::vector<std::string> keys;
    bool toParent;
};

class SelectorRemovedDirectoryTest : public SelectorEndToEndTest,
                                     public ::testing::WithParamInterface<RemovedDirectoryCase> {};

TEST_P(SelectorRemovedDirectoryTest, NothingBreaksAndTheUserMovesOn) {
    fs::create_directories(directory / "archive" / "tmp");
    writeImage(directory / "archive" / "kept.img", 0x34, 0x78);
    ASSERT_NO_FATAL_FAILURE(openSelector("L", "Load Config Image"));
    ASSERT_NO_FATAL_FAILURE(upFromTool());
    session->sendKeys({"Down", "Down", "Enter"});
    ASSERT_TRUE(waitForPath(directory / "archive")) << session->text();
    ASSERT_TRUE(session->waitUntil([&] { return fileEntry(1) == "kept.img"; }));
    fs::remove_all(directory / "archive");
    session->sendKeys(GetParam().keys);
    if (GetParam().toParent) {
        ASSERT_TRUE(waitForPath(directory)) << session->text();
        ASSERT_TRUE(session->waitUntil([&] { return dirEntry(3) == "tool"; })) << session->text();
    } else {
        ASSERT_TRUE(session->waitUntil([&] {
            return session->line(4) == "  Path:" && dirEntry(1).empty() && fileEntry(1).empty();
        })) << session->text();
    }
    session->sendKeys({"Escape"});
    ASSERT_TRUE(session->waitForLine(1, "Board Tool Menu")) << session->text();
    EXPECT_TRUE(session->waitForText("Config Image Vendor/Device: 1172/5680")) << session->text();
    session->sendText("Q");
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    EXPECT_EQ(session->commandStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SelectorRemovedDirectoryTest,
    ::testing::Values(RemovedDirectoryCase{"TakeAFile", {"Tab", "Enter"}, false},
                      RemovedDirectoryCase{"EnterASubdirectory", {"Down", "Down", "Enter"}, false},
                      RemovedDirectoryCase{"GoUp", {"Down", "Enter"}, true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
