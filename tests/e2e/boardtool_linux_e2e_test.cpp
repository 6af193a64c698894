// boardtool's board memory dump following the board live, on Linux, where the test can change
// the emulated board's memory behind the tool's back; and the dump's window moving with its
// keys, Home and End among them as tmux sends them, which Wine's console does not take. What
// boardtool does alike on both platforms is in boardtool_e2e_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/boardtool_fixture.h"

namespace {

namespace fs = std::filesystem;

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

TEST_F(BoardToolTest, BoardMemoryDumpShowsTheBoardAndFollowsItLive) {
    openScreen("d", "Bar Dump");
    EXPECT_EQ(session->line(2), std::string(28, ' ') + "--------");
    EXPECT_EQ(session->line(4), "    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    ASSERT_TRUE(session->waitForLine(5, patternLine(0, 0x00) + "       ..▐└..▐└..▐└..▐└"))
        << session->text();
    EXPECT_EQ(session->line(20).substr(0, 52), patternLine(0, 0xF0));
    EXPECT_EQ(session->line(24), addressLine("0000000000"));
    EXPECT_EQ(session->line(25), "Val : 00");
    EXPECT_EQ(session->cells()[4][4].foreground, TerminalColour::Yellow) << "the selected byte";
    EXPECT_FALSE(session->cursor().visible);

    ASSERT_TRUE(pokeBoard(session->programPid(), 0x12, "LIVE"));
    EXPECT_TRUE(session->waitForLine(6,
                                     "10  10 00 4C 49 56 45 DE C0 18 00 DE C0 1C 00 DE C0"
                                     "        ..LIVE▐└..▐└..▐└"))
        << session->text();
}

// Wine takes no Home or End key as tmux sends it (the console tests send xterm's).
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

}  // namespace
