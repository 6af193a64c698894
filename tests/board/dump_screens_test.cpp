/*
 * Runs the two dump screens and the byte buffer helpers against the fake board, with keys scripted
 * at set times on the headless console. A screen call runs until Q or Esc arrives, so the keys are
 * queued before it. Afterwards the tests look at the rows left on the screen and at the calls the
 * fake recorded. Board memory costs one call a byte, so 256 'R' calls make a pass; the
 * configuration space comes in one 'C' call a pass.
 */
#include "board/dump_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/board/fake_board.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"

namespace {

class DumpScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessOpen();
        fakeBoardInstall();
        // The window's number is added to the offset within it, so neighbouring windows differ:
        // offset 0 holds 0, offset 256 holds 1 and offset 257 holds 2.
        for (size_t i = 0; i < fakeBoard.memory.size(); ++i)
            fakeBoard.memory[i] = static_cast<uint8_t>(i / 256 + i % 256);
        for (size_t k = 0; k < fakeBoard.config.size(); ++k)
            fakeBoard.config[k] = static_cast<uint8_t>(255 - k);
    }

    // Calls of one entry point, in order.
    std::vector<FakeCall> callsOf(char entry) const {
        std::vector<FakeCall> found;
        std::copy_if(fakeBoard.calls.begin(), fakeBoard.calls.end(), std::back_inserter(found),
                     [entry](const FakeCall& call) { return call.entry == entry; });
        return found;
    }

    // The board-memory offsets the last pass read.
    std::pair<int32_t, int32_t> lastPassRange() const {
        // A pass is 256 reads in rising order, so the last 256 calls span the window; at least one
        // pass must have been recorded.
        const std::vector<FakeCall> reads = callsOf('R');
        return {reads[reads.size() - 256].offset, reads.back().offset};
    }
};

TEST_F(DumpScreenTest, BarDumpShowsBoardMemoryUnderItsTitle) {
    consoleLocate(3, 10);
    consolePrint("left over");
    headlessType("Q", 20);
    BarDump();
    EXPECT_EQ(headlessText(1, 1, 37), std::string(28, ' ') + "Bar Dump ");
    EXPECT_EQ(headlessText(2, 1, 37), std::string(28, ' ') + "-------- ");
    EXPECT_EQ(headlessText(3, 1, 80), std::string(80, ' ')) << "the screen was cleared";
    EXPECT_EQ(headlessText(4, 5, 6), "00 01 ");
    // The grid starts on row 5 with 00, so row 6 is the line for 10h and row 10 the one for 50h.
    EXPECT_EQ(headlessText(6, 1, 12), "10  10 11 12");
    EXPECT_EQ(headlessText(10, 1, 12), "50  50 51 52");
    EXPECT_EQ(headlessText(24, 1, 25), "Current Addr : 0000000000");
}

TEST_F(DumpScreenTest, BarDumpReadsAWindowPerPassThroughReadB) {
    headlessType("Q", 12);
    BarDump();
    const std::vector<FakeCall> reads = callsOf('R');
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.size() % 256, 0u);
    for (size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].offset, static_cast<int32_t>(i % 256));
        EXPECT_EQ(reads[i].selector, 0);
    }
    EXPECT_TRUE(callsOf('W').empty()) << "the dump never writes";
    EXPECT_TRUE(callsOf('C').empty());
}

TEST_F(DumpScreenTest, BarDumpFollowsTheBoardAsItChanges) {
    // The fake adds one to every byte for each 100 ms on the console's clock.
    fakeBoard.drifting = true;
    headlessType("Q", 1000);
    BarDump();
    // At 1000 ms the byte at offset 0 reads 0 + 10: the grid holds the last pass's bytes.
    EXPECT_EQ(headlessText(5, 1, 12), "00  0A 0B 0C");
}

TEST_F(DumpScreenTest, BarDumpFollowsTheWindowAndStaysInsideItsArea) {
    headlessType("D", 10);
    headlessType("Q", 30);
    BarDump();
    EXPECT_EQ(lastPassRange(), std::make_pair(256, 511));
    // The row label counts from the window's start, so it stays 00, while the bytes are those of
    // offsets 256 to 258.
    EXPECT_EQ(headlessText(5, 1, 12), "00  01 02 03");

    fakeBoard.calls.clear();
    // The console is not reopened, so its clock runs on and the new keys are timed from now.
    headlessKey(KeyEnd, headlessNow() + 10);
    headlessKey(KeyPgDn, headlessNow() + 20);
    headlessType("+", headlessNow() + 30);
    headlessType("Q", headlessNow() + 40);
    BarDump();
    // End reaches the last window, 7936 = 31 * 256; PgDn and + cannot go past it.
    EXPECT_EQ(lastPassRange(), std::make_pair(7936, 8191));
    int32_t highest = 0;
    for (const FakeCall& call : callsOf('R'))
        highest = std::max(highest, call.offset);
    EXPECT_EQ(highest, 8191);
}

TEST_F(DumpScreenTest, BarDumpAddressEntryMovesTheWindow) {
    headlessType("a1234\r", 10);
    headlessType("Q", 50);
    BarDump();
    // The window starts at a multiple of 256, so 1234h is rounded down to 1200h.
    EXPECT_EQ(lastPassRange(), std::make_pair(0x1200, 0x12FF));
    EXPECT_EQ(headlessText(24, 16, 10), "0000001200");
}

// A key pressed first, and whether it ends the screen.
struct LeaveCase {
    std::string key;
    bool leaves;
};

class DumpLeaveTest : public DumpScreenTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(DumpLeaveTest, OnlyUpperCaseQAndEscLeave) {
    for (void (*screen)() : {BarDump, ConfigSpaceDump}) {
        headlessOpen();
        headlessKey(GetParam().key, 10);
        // Fallback that ends the screen when the key under test does not; the clock then tells
        // which of the two did it.
        headlessType("Q", 500);
        screen();
        if (GetParam().leaves)
            EXPECT_LT(headlessNow(), 500);
        else
            EXPECT_GE(headlessNow(), 500);
    }
}

// The braces make the last key a string of two characters, with codes FFh and 16, not a repeat
// count and a character.
INSTANTIATE_TEST_SUITE_P(Keys, DumpLeaveTest,
                         ::testing::Values(LeaveCase{"Q", true}, LeaveCase{KeyEsc, true},
                                           LeaveCase{"q", false}, LeaveCase{"x", false},
                                           LeaveCase{KeyPgDn, false},
                                           LeaveCase{std::string{'\xFF', 16}, false}));

TEST_F(DumpScreenTest, BarDumpFHoldsTheDisplayAndDropsTheNextTwoKeys) {
    headlessType("F", 10);
    // x ends the hold and the Q right behind it is dropped, so the screen runs on to the Q at 600
    // ms.
    headlessType("xQ", 300);
    headlessType("Q", 600);
    BarDump();
    EXPECT_GE(headlessNow(), 600) << "the Q queued behind the released key was dropped";
    for (const FakeCall& call : callsOf('R')) {
        EXPECT_FALSE(call.atMs > 10 && call.atMs < 300)
            << "board read at " << call.atMs << " ms while the display was held";
    }
}

TEST_F(DumpScreenTest, PassesWithoutKeysArePacedAndKeyBurstsAreNot) {
    headlessType("Q", 1000);
    BarDump();
    const size_t idlePasses = callsOf('R').size() / 256;
    // A pass, then a pause: were the pause 50 ms, passes would start at 0, 50 and so on to 950,
    // which is 20, with perhaps one more at 1000.
    EXPECT_GE(idlePasses, 1000u / DumpPassPauseMs);
    EXPECT_LE(idlePasses, 1000u / DumpPassPauseMs + 1);

    headlessOpen();
    fakeBoard.calls.clear();
    headlessType("DDDDDDDDDD", 10);
    headlessType("Q", 11);
    BarDump();
    // Ten D keys move the window 10 * 256 = 2560 bytes, with the Q only 1 ms behind them.
    EXPECT_EQ(lastPassRange(), std::make_pair(2560, 2815)) << "every key of the burst was taken";
    const std::vector<FakeCall> reads = callsOf('R');
    const auto arrived = std::find_if(reads.begin(), reads.end(),
                                      [](const FakeCall& call) { return call.offset == 2560; });
    ASSERT_NE(arrived, reads.end());
    EXPECT_EQ(arrived->atMs, 10) << "no pause between the keys of a burst";
}

TEST_F(DumpScreenTest, ConfigSpaceDumpShowsTheWholeSpaceUnderItsTitle) {
    headlessType("Q", 20);
    ConfigSpaceDump();
    EXPECT_EQ(headlessText(1, 1, 46), std::string(28, ' ') + "Config Space Dump ");
    EXPECT_EQ(headlessText(2, 1, 46), std::string(28, ' ') + std::string(17, '-') + " ");
    EXPECT_EQ(headlessText(5, 1, 12), "00  FF FE FD");
    EXPECT_EQ(headlessText(20, 1, 12), "F0  0F 0E 0D");
    const std::vector<FakeCall> reads = callsOf('C');
    ASSERT_FALSE(reads.empty());
    for (const FakeCall& call : reads) {
        EXPECT_EQ(call.offset, 0);
        EXPECT_EQ(call.length, 256);
        EXPECT_EQ(call.direction, -1);
    }
    EXPECT_TRUE(callsOf('R').empty());
}

// Without root the kernel gives only the first 64 bytes: those show, the rest stays 00, and
// the library's reason stands on the two rows under the grid, cut to fit them.
TEST_F(DumpScreenTest, ConfigSpaceDumpShowsWhatCouldBeReadAndWhyTheRestIsMissing) {
    // The fake copies bytes 0 to 63 and still reports failure, so the screen has to show what came
    // despite the result.
    fakeBoard.configReadable = 64;
    fakeBoard.reason =
        "read 64 of 256 bytes at offset 0000h of /sys/bus/pci/devices/0000:03:00.0"
        "/config (beyond byte 64 only root may read or write)";
    headlessType("Q", 20);
    ConfigSpaceDump();
    EXPECT_EQ(headlessText(5, 1, 12), "00  FF FE FD");
    EXPECT_EQ(headlessText(8, 1, 12), "30  CF CE CD");
    EXPECT_EQ(headlessText(9, 1, 12), "40  00 00 00");
    EXPECT_EQ(headlessText(21, 1, 80) + headlessText(22, 1, 80),
              fakeBoard.reason + std::string(160 - fakeBoard.reason.size(), ' '));

    fakeBoard.reason = std::string(100, 'a') + std::string(100, 'b');
    headlessType("Q", 20);
    ConfigSpaceDump();
    // The two rows hold 160 characters, so a longer reason is cut to 158 and ends in two dots: row
    // 21 takes 80 of the a's, row 22 the other 20 and 58 b's.
    EXPECT_EQ(headlessText(22, 1, 80), std::string(20, 'a') + std::string(58, 'b') + "..");
}

// The rows under the grid stay blank while the whole space can be read.
TEST_F(DumpScreenTest, ConfigSpaceDumpReadInFullShowsNoReason) {
    // The reads succeed here, so the screen has to go by the result of the call and not by a
    // reason being there.
    fakeBoard.reason = "a failure of some earlier call";
    headlessType("Q", 20);
    ConfigSpaceDump();
    EXPECT_EQ(headlessText(21, 1, 80) + headlessText(22, 1, 80), std::string(160, ' '));
}

TEST_F(DumpScreenTest, ConfigSpaceDumpCannotMoveAndFOnlyRedraws) {
    headlessType("D", 10);
    headlessKey(KeyEnd, 20);
    headlessType("F", 30);
    headlessType("Q", 300);
    ConfigSpaceDump();
    EXPECT_EQ(headlessText(24, 16, 10), "0000000000");
    EXPECT_EQ(headlessText(5, 1, 12), "00  FF FE FD");
    // Were the display held after F as in the bar dump, no pass would fall between 30 ms and the
    // Q.
    size_t passesAfterF = 0;
    for (const FakeCall& call : callsOf('C'))
        passesAfterF += call.atMs > 30 && call.atMs < 300;
    EXPECT_GT(passesAfterF, 10u) << "F does not hold the configuration dump";
}

TEST_F(DumpScreenTest, CursorIsHiddenWhileAScreenRunsAndComesBackAfter) {
    for (void (*screen)() : {BarDump, ConfigSpaceDump}) {
        headlessOpen();
        headlessSetStallLimit(100);
        // Without keys the screen is still running when the script gives up.
        EXPECT_THROW(screen(), std::runtime_error);
        EXPECT_FALSE(headlessCursorVisible());

        headlessOpen();
        headlessType("Q", 20);
        screen();
        EXPECT_TRUE(headlessCursorVisible());
        // The third argument 0 hides the cursor beforehand: the screen must restore the state it
        // found, not just show the cursor.
        consoleLocate(0, 0, 0);
        headlessType("Q", 40);
        screen();
        EXPECT_FALSE(headlessCursorVisible());
    }
}

TEST_F(DumpScreenTest, ReadBBufferMovesOneByteACallInOrder) {
    uint8_t buffer[4] = {};
    fakeBoard.memory[100] = 0x11;
    fakeBoard.memory[101] = 0x22;
    fakeBoard.memory[102] = 0x33;
    ReadBBuffer(buffer, 3, 100, 7);
    EXPECT_EQ(buffer[0], 0x11);
    EXPECT_EQ(buffer[2], 0x33);
    EXPECT_EQ(buffer[3], 0);
    ASSERT_EQ(fakeBoard.calls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fakeBoard.calls[static_cast<size_t>(i)].offset, 100 + i);
        EXPECT_EQ(fakeBoard.calls[static_cast<size_t>(i)].selector, 7);
    }
}

TEST_F(DumpScreenTest, WriteBBufferMovesOneByteACallInOrder) {
    const uint8_t buffer[3] = {0xA1, 0xB2, 0xC3};
    WriteBBuffer(buffer, 3, 200, 3);
    ASSERT_EQ(fakeBoard.calls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const FakeCall& call = fakeBoard.calls[static_cast<size_t>(i)];
        EXPECT_EQ(call.entry, 'W');
        EXPECT_EQ(call.offset, 200 + i);
        // For a write the fake records the value in the direction field.
        EXPECT_EQ(call.direction, buffer[i]);
        EXPECT_EQ(call.selector, 3);
    }
}

TEST_F(DumpScreenTest, ByteBuffersOfNothingMakeNoCall) {
    uint8_t buffer[1] = {0};
    ReadBBuffer(buffer, 0, 16, 0);
    WriteBBuffer(buffer, 0, 16, 0);
    EXPECT_TRUE(fakeBoard.calls.empty());
}

}  // namespace
