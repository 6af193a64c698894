// boardtool in a real terminal on the emulated board: the board memory dump follows the
// board live and moves with its keys, the configuration dump shows the board's header, and
// the configuration image goes to a file, comes back from one and is written back only to
// the same device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/dump_grid.h"
#include "tests/e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string BoardTool = BOARDTOOL_PATH;
constexpr int YellowIndex = 11;  // the terminal's colour index of console yellow (14)

std::string addressLine(const std::string& address) {
    return "Current Addr : " + address + " <A><a>,<PgU>,<PgD>,<+>,<->,Up,Dwn,Lft,Rght";
}

// A grid line of the emulated board's memory pattern: each 32-bit word is C0DE0000h plus its
// offset, low byte first.
std::string patternLine(uint32_t windowStart, uint32_t lineOffset) {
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

// Stores bytes into the emulated board's memory behind the tool's back, as the board itself
// would change: through the emulator's memory file, which the tool's process holds open.
bool pokeBoard(int pid, uint32_t offset, const std::string& bytes) {
    const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : fs::directory_iterator(descriptors)) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (error || target.find("memfd:emulated-board") == std::string::npos) continue;
        const int file = open(entry.path().c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0) return false;
        const ssize_t written = pwrite(file, bytes.data(), bytes.size(), offset);
        close(file);
        return written == static_cast<ssize_t>(bytes.size());
    }
    return false;
}

class BoardToolTest : public ::testing::Test {
  protected:
    // The tool runs from a copy in the test's directory, with the access library beside it:
    // that directory is the tool's own, where the file selector starts and relative image
    // names land.
    void SetUp() override {
        directory = makeTestDirectory();
        const fs::path built = BoardTool;
        fs::copy_file(built, path("boardtool"));
        fs::copy_file(built.parent_path() / "libPCIAccessDll.so", path("libPCIAccessDll.so"));
        session = std::make_unique<TmuxSession>(
            "env PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none PCIACCESS_LOG=" +
                shellQuote(path("access.log")) + " RXLOG_LOCK_DIR=" + shellQuote(directory) + " " +
                shellQuote(path("boardtool")),
            ":");
        ASSERT_TRUE(session->waitForText(" <Q> Quit")) << session->text();
    }
    void TearDown() override {
        session.reset();
        fs::remove_all(directory);
    }

    std::string path(const std::string& name) const { return directory + "/" + name; }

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

    std::string directory;
    std::unique_ptr<TmuxSession> session;
};

TEST_F(BoardToolTest, BoardMemoryDumpShowsTheBoardAndFollowsItLive) {
    openScreen("d", "Bar Dump");
    EXPECT_EQ(session->line(2), std::string(28, ' ') + "--------");
    EXPECT_EQ(session->line(4), "    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    ASSERT_TRUE(session->waitForLine(5, patternLine(0, 0x00) + "       ..▐└..▐└..▐└..▐└"))
        << session->text();
    EXPECT_EQ(session->line(20).substr(0, 52), patternLine(0, 0xF0));
    EXPECT_EQ(session->line(24), addressLine("0000000000"));
    EXPECT_EQ(session->line(25), "Val : 00");
    EXPECT_EQ(session->cells()[4][4].foreground, YellowIndex) << "the selected byte";
    EXPECT_FALSE(session->cursor().visible);

    ASSERT_TRUE(pokeBoard(session->programPid(), 0x12, "LIVE"));
    EXPECT_TRUE(session->waitForLine(6,
                                     "10  10 00 4C 49 56 45 DE C0 18 00 DE C0 1C 00 DE C0"
                                     "        ..LIVE▐└..▐└..▐└"))
        << session->text();
}

TEST_F(BoardToolTest, BoardMemoryWindowMovesWithItsKeys) {
    openScreen("d", "Bar Dump");
    // Each step's keys, then its typed text, move the window to a new address: a key that
    // must leave the window where it is (at either end) is followed by one that moves it, so
    // the address waited for shows that both were taken and the first moved nothing.
    struct Step {
        std::vector<std::string> keys;
        std::string typed;
        uint32_t address;
    };
    const Step steps[] = {
        {{}, "D", 0x100},
        {{}, "+", 0x200},
        {{"PageDown"}, "", 0x1200},
        {{}, "u", 0x1100},
        {{}, "-", 0x1000},
        {{"PageUp"}, "", 0x0},
        {{"End"}, "", 0x1F00},
        {{"PageDown"}, "-", 0x1E00},  // PageDown at the area top stays there
        {{}, "+", 0x1F00},
        {{}, "d-", 0x1E00},  // so does d
        {{"Home"}, "", 0x0},
        {{}, "UD", 0x100},  // U at the start stays there
        {{"C-PageDown"}, "", 0x1F00},
        {{"C-PageUp"}, "", 0x0},
    };
    for (const Step& step : steps) {
        std::string keys;
        if (!step.keys.empty()) session->sendKeys(step.keys);
        if (!step.typed.empty()) session->sendText(step.typed);
        for (const std::string& key : step.keys)
            keys += key + " ";
        char address[16];
        std::snprintf(address, sizeof address, "%010X", step.address);
        ASSERT_TRUE(session->waitForLine(24, addressLine(address)))
            << keys << step.typed << " to " << address << "\n"
            << session->text();
        ASSERT_TRUE(session->waitUntil([&] {
            return session->line(5).substr(0, 52) == patternLine(step.address, 0);
        })) << session->text();
    }

    session->sendText("a");
    ASSERT_TRUE(session->waitForLine(25, "Add (Hexa): ?")) << session->text();
    session->sendText("1234");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(24, addressLine("0000001200"))) << session->text();
    EXPECT_TRUE(session->waitUntil([&] {
        return session->line(5).substr(0, 52) == patternLine(0x1200, 0);
    })) << session->text();
    EXPECT_TRUE(session->waitForLine(1, std::string(28, ' ') + "Bar Dump"));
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
    EXPECT_EQ(session->cells()[23][2].background, 9) << "light red";
    session->sendText("x");
    ASSERT_TRUE(session->waitUntil(
        [&] { return session->text().find("Device does not match") == std::string::npos; }));

    openScreen("c", "Config Space Dump");
    EXPECT_TRUE(session->waitUntil([&] {
        return session->line(8).substr(0, 52) ==
               "30  00 00 00 00 40 00 00 00 00 00 00 00 0B 01 00 00 ";
    })) << session->text();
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
