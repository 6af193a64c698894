/*
 * Checks the memory window view, the plain grid, the key-code readers and the byte helpers against
 * the headless console. The fixture opens that console afresh and fills a buffer whose bytes equal
 * their offsets; a test then sets the state, scripts keys, calls view() and reads cells and state
 * back. One call of view() handles one command: it returns -1 without a key, 0 for a key it acted
 * on and the key's code for one it leaves to the caller. Waits cost no real time, since the clock
 * is virtual.
 */
#include "toolkit/widgets/memory_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"

namespace {

constexpr int GridRow = 4;
const std::string Space = " ";

// An extended key as the console delivers it, 255 and then the scan code. Codes above 127 survive
// a signed char because the readers go back through uint8_t: ext(141) is read as 256 + 141.
std::string ext(int scan) {
    return {'\xFF', static_cast<char>(scan)};
}

class MemWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessOpen();
        for (int i = 0; i < MemWindowBytes; ++i)
            buffer[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    }

    int32_t view(const std::string& helpText = "") {
        return MemWindowView(GridRow, buffer.data(), state, helpText);
    }

    std::array<uint8_t, MemWindowBytes> buffer{};
    // The fields are the window's address, the cursor, the area's end, its start and the unit
    // size. The end is exclusive, and the unit size starts at 0 so that the first test can see it
    // become 1.
    MemWindowState state{0, 0, 8192, 0, 0};
};

TEST_F(MemWindowTest, NoKeyDrawsTheGridAndLeavesTheStateAlone) {
    // Both bytes lie in the row marked 20 and sit on either side of the limit for shown
    // characters: the blank comes out as a dot, while '!' is the lowest byte drawn as itself.
    buffer[0x21] = ' ';
    buffer[0x22] = '!';
    EXPECT_EQ(view(), -1);
    EXPECT_EQ(state.curAddr, 0u);
    EXPECT_EQ(state.cursor, 0u);
    EXPECT_EQ(state.unitSize, 1u) << "a unit size of 0 is taken as 1";
    EXPECT_EQ(headlessText(4, 1, 52), "    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
    // Byte n stands in row 5 + n / 16, its hex digits from column 5 + 3 * (n % 16) and its
    // character in column 60 + n % 16. The colour test below relies on the same places.
    EXPECT_EQ(headlessText(5, 1, 76),
              "00  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F        ................ ");
    EXPECT_EQ(headlessText(7, 1, 76),
              "20  20 20 21 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F        ..!#$%&'()*+,-./ ");
    EXPECT_EQ(headlessText(20, 1, 76),
              "F0  F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF        "
              "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF ");
    EXPECT_EQ(headlessText(24, 1, 80),
              "Current Addr : 0000000000 <A><a>,<PgU>,<PgD>,<+>,<->,Up,Dwn,Lft,Rght" +
                  std::string(12, ' '));
    EXPECT_EQ(headlessText(25, 1, 30), "Val : 00" + std::string(22, ' '));
}

TEST_F(MemWindowTest, SelectionIsYellowInBothColumnsAndTheColourComesBack) {
    // Two bytes from 0x13 select 0x13 and 0x14, both in row 6. Their neighbours 0x12 and 0x15 are
    // looked at too, so a selection one byte too wide on either side fails.
    state.cursor = 0x13;
    state.unitSize = 2;
    view();
    for (int offset : {0x12, 0x13, 0x14, 0x15}) {
        const bool selected = offset == 0x13 || offset == 0x14;
        const int row = 5 + offset / 16;
        EXPECT_EQ(headlessFg(row, 5 + 3 * (offset % 16)), selected ? Yellow : LightGrey) << offset;
        EXPECT_EQ(headlessFg(row, 60 + offset % 16), selected ? Yellow : LightGrey) << offset;
        EXPECT_EQ(headlessBg(row, 60 + offset % 16), Black) << offset;
    }
    // Text printed after the view must not come out yellow, so the view has to put the caller's
    // colour back.
    EXPECT_EQ(consoleColor().foreground, LightGrey);
}

TEST_F(MemWindowTest, StatusLinesShowTheStateAfterTheKeyAndTheHelpText) {
    // The key moves the window from 0 to 100h. The status line already shows the new address, but
    // the grid still shows the bytes the caller passed in for the old one.
    headlessType("d");
    EXPECT_EQ(view(" <Q>uit"), 0);
    EXPECT_EQ(headlessText(24, 1, 75),
              "Current Addr : 0000000100 <A><a>,<PgU>,<PgD>,<+>,<->,Up,Dwn,Lft,Rght <Q>uit");
    EXPECT_EQ(headlessText(5, 1, 6), "00  00") << "the grid is drawn before the key";
}

TEST_F(MemWindowTest, AddressShowsItsLow40Bits) {
    // The address is 123456789ABC00h; ten hex digits have room for 40 bits, so the leading 1234
    // falls away. The end of ~0 keeps so high an address inside the area.
    state = {0x123456789ABCull << 8, 0, ~0ull, 0, 1};
    view();
    EXPECT_EQ(headlessText(24, 16, 10), "56789ABC00");
}

TEST_F(MemWindowTest, ValueIsReadLeastSignificantByteFirst) {
    const uint8_t bytes[] = {0x34, 0x12, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    std::memcpy(buffer.data(), bytes, sizeof bytes);
    state.unitSize = 4;
    view();
    EXPECT_EQ(headlessText(25, 1, 14), "Val : 78561234");
    state.unitSize = 8;
    view();
    EXPECT_EQ(headlessText(25, 1, 22), "Val : F0DEBC9A78561234");
    // The field still gets two digits per byte, six here, though no value is read for this size.
    state.unitSize = 3;
    view();
    EXPECT_EQ(headlessText(25, 1, 12), "Val : 000000") << "odd sizes read as 0";
}

// Print zones are 14 columns wide and the value ends in column 6 + 2 * unitSize. One byte ends in
// column 8, so two zones reach column 28; four bytes end in column 14, exactly at a zone's end, so
// the next two reach 42.
struct BlankCase {
    uint32_t unitSize;
    int lastBlank;
};

class StatusBlankingTest : public MemWindowTest, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(StatusBlankingTest, BlanksTwoPrintZonesAfterTheValue) {
    consoleLocate(25, 1);
    // Filling the row first tells blanks the view writes from blanks that were there already; the
    // first '#' left standing marks where the blanking stops.
    consolePrint(std::string(79, '#'));
    state.unitSize = GetParam().unitSize;
    view();
    const int valueEnd = 6 + 2 * static_cast<int>(GetParam().unitSize);
    const int lastBlank = GetParam().lastBlank;
    EXPECT_EQ(headlessText(25, valueEnd + 1, lastBlank - valueEnd),
              std::string(static_cast<size_t>(lastBlank - valueEnd), ' '));
    EXPECT_EQ(headlessText(25, lastBlank + 1, 1), "#");
}

INSTANTIATE_TEST_SUITE_P(UnitSizes, StatusBlankingTest,
                         ::testing::Values(BlankCase{1, 28}, BlankCase{2, 28}, BlankCase{4, 42},
                                           BlankCase{8, 42}));

// One key press with the state before and after it. A window is 256 bytes, so the highest address
// is endAddr - 256, which is 7936 for an end of 8192, and the highest cursor is 256 - unitSize,
// which is 248 for 8 bytes. A page is 4096 bytes, so KeyPgDn takes 256 to 4352 but 4096 just to
// 7936; the control pages step by 10000h.
struct KeyCase {
    uint64_t startAddr;
    uint64_t endAddr;
    uint64_t curAddr;
    uint64_t cursor;
    uint32_t unitSize;
    std::string key;
    uint64_t wantAddr;
    uint64_t wantCursor;
    uint32_t wantUnitSize;
};

class KeyTableTest : public MemWindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTableTest, MovesWindowAndSelection) {
    const KeyCase& c = GetParam();
    // The state lists its fields in another order than the case does, the area's end before its
    // start, so the values are placed one by one.
    state = {c.curAddr, c.cursor, c.endAddr, c.startAddr, c.unitSize};
    headlessKey(c.key);
    // A key of the table counts as handled even when the window or cursor is already at its limit,
    // so the result is 0 there as well.
    EXPECT_EQ(view(), 0);
    EXPECT_EQ(state.curAddr, c.wantAddr);
    EXPECT_EQ(state.cursor, c.wantCursor);
    EXPECT_EQ(state.unitSize, c.wantUnitSize);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest, ::testing::Values(
    // The window moves inside the area and stops at its ends; the cursor stays.
    KeyCase{0, 8192, 512, 7, 1, "U", 256, 7, 1},
    KeyCase{0, 8192, 256, 7, 1, "u", 0, 7, 1},
    KeyCase{0, 8192, 0, 7, 1, "-", 0, 7, 1},
    KeyCase{0, 8192, 0, 7, 1, "D", 256, 7, 1},
    KeyCase{0, 8192, 7680, 7, 1, "d", 7936, 7, 1},
    KeyCase{0, 8192, 7936, 7, 1, "+", 7936, 7, 1},
    KeyCase{0, 8192, 7936, 7, 1, KeyPgDn, 7936, 7, 1},
    KeyCase{0, 8192, 256, 7, 1, KeyPgDn, 4352, 7, 1},
    KeyCase{0, 8192, 4096, 7, 1, KeyPgDn, 7936, 7, 1},
    KeyCase{0, 8192, 256, 7, 1, KeyPgUp, 0, 7, 1},
    KeyCase{0, 8192, 5120, 7, 1, KeyPgUp, 1024, 7, 1},
    KeyCase{0, 0x40000, 0x100, 7, 1, ext(118), 0x10100, 7, 1},
    KeyCase{0, 0x40000, 0x30000, 7, 1, ext(118), 0x3FF00, 7, 1},
    KeyCase{0, 0x40000, 0x30000, 7, 1, KeyCtrlPgUp, 0x20000, 7, 1},
    KeyCase{0, 0x40000, 0xFF00, 7, 1, KeyCtrlPgUp, 0, 7, 1},
    KeyCase{0, 8192, 4096, 7, 1, KeyHome, 0, 7, 1},
    KeyCase{0, 8192, 4096, 7, 1, KeyEnd, 7936, 7, 1},
    // An area that does not start at 0.
    KeyCase{0x1000, 0x3000, 0x1100, 7, 1, "U", 0x1000, 7, 1},
    KeyCase{0x1000, 0x3000, 0x2000, 7, 1, KeyPgUp, 0x1000, 7, 1},
    KeyCase{0x1000, 0x3000, 0x2000, 7, 1, KeyHome, 0x1000, 7, 1},
    KeyCase{0x1000, 0x3000, 0x1000, 7, 1, KeyEnd, 0x2F00, 7, 1},
    // A one-window area: no moving key goes anywhere.
    KeyCase{0, 256, 0, 7, 1, "D", 0, 7, 1},
    KeyCase{0, 256, 0, 7, 1, KeyPgDn, 0, 7, 1},
    KeyCase{0, 256, 0, 7, 1, ext(118), 0, 7, 1},
    KeyCase{0, 256, 0, 7, 1, KeyEnd, 0, 7, 1},
    KeyCase{0, 256, 0, 7, 1, KeyPgUp, 0, 7, 1},
    // The selection stops at the window's edges, by unit size.
    KeyCase{0, 8192, 0, 0, 1, KeyLeft, 0, 0, 1},
    KeyCase{0, 8192, 0, 9, 1, KeyLeft, 0, 8, 1},
    KeyCase{0, 8192, 0, 255, 1, KeyRight, 0, 255, 1},
    KeyCase{0, 8192, 0, 254, 2, KeyRight, 0, 254, 2},
    KeyCase{0, 8192, 0, 247, 8, KeyRight, 0, 248, 8},
    KeyCase{0, 8192, 0, 248, 8, KeyRight, 0, 248, 8},
    KeyCase{0, 8192, 0, 5, 1, KeyUp, 0, 0, 1},
    KeyCase{0, 8192, 0, 16, 1, KeyUp, 0, 0, 1},
    KeyCase{0, 8192, 0, 40, 4, KeyUp, 0, 24, 4},
    KeyCase{0, 8192, 0, 250, 1, KeyDown, 0, 255, 1},
    KeyCase{0, 8192, 0, 238, 1, KeyDown, 0, 254, 1},
    KeyCase{0, 8192, 0, 239, 1, KeyDown, 0, 255, 1},
    KeyCase{0, 8192, 0, 231, 8, KeyDown, 0, 247, 8},
    KeyCase{0, 8192, 0, 232, 8, KeyDown, 0, 248, 8},
    KeyCase{0, 8192, 0, 20, 4, KeyDown, 0, 36, 4},
    // The blank steps the unit size 1, 2, 4, 8, 1 and keeps the unit inside the window.
    KeyCase{0, 8192, 0, 255, 1, Space, 0, 254, 2},
    KeyCase{0, 8192, 0, 254, 2, Space, 0, 252, 4},
    KeyCase{0, 8192, 0, 252, 4, Space, 0, 248, 8},
    KeyCase{0, 8192, 0, 248, 8, Space, 0, 248, 1},
    KeyCase{0, 8192, 0, 17, 2, Space, 0, 17, 4}));
// clang-format on

TEST_F(MemWindowTest, KeysOutsideTheTableGoBackToTheCaller) {
    // Plain keys come back as their byte, with Q and q kept apart, and extended ones as 256 plus
    // the scan code, so the two ranges cannot overlap.
    const std::vector<std::pair<std::string, int32_t>> keys = {
        {"Q", 'Q'}, {"q", 'q'}, {KeyEsc, 27}, {"F", 'F'}, {ext(59), 256 + 59}, {ext(141), 397}};
    for (const auto& [key, code] : keys) {
        headlessKey(key);
        EXPECT_EQ(view(), code);
        EXPECT_EQ(state.curAddr, 0u);
        EXPECT_EQ(state.cursor, 0u);
    }
}

// The typed text is read as hex, pulled into startAddr..endAddr - 256 and rounded down to a
// multiple of 256: 1234 gives 1200h, and 5000 in the area 1000h..3000h gives 2F00h. Text with any
// other character in it, such as 12g4, counts as 0 as a whole, and so does an empty entry.
struct EntryCase {
    uint64_t startAddr;
    uint64_t endAddr;
    std::string typed;
    uint64_t wantAddr;
};

class AddressEntryTest : public MemWindowTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AddressEntryTest, PullsTheAddressIntoTheAreaAndRoundsItDown) {
    const EntryCase& c = GetParam();
    // Starting one window above the area's start makes a result of startAddr prove that the entry
    // moved the window.
    state = {c.startAddr + 256, 3, c.endAddr, c.startAddr, 1};
    headlessType("a" + c.typed + "\r");
    EXPECT_EQ(view(), 0);
    EXPECT_EQ(state.curAddr, c.wantAddr);
    EXPECT_EQ(state.cursor, 3u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Entries, AddressEntryTest, ::testing::Values(
    EntryCase{0, 8192, "1234", 0x1200},
    EntryCase{0, 8192, "FFFF", 7936},
    EntryCase{0, 8192, "xyz", 0},
    EntryCase{0, 8192, "", 0},
    EntryCase{0, 8192, "1eff", 0x1E00},
    EntryCase{0, 8192, "1f00", 0x1F00},
    EntryCase{0, 8192, "1f01", 0x1F00},
    EntryCase{0, 8192, "12g4", 0},
    EntryCase{0, 8192, "1,2", 0},
    EntryCase{0, 8192, "10 0", 0},
    EntryCase{0, 8192, "1FFFFFFFFF", 7936},
    EntryCase{0x1000, 0x3000, "80", 0x1000},
    EntryCase{0x1000, 0x3000, "10ff", 0x1000},
    EntryCase{0x1000, 0x3000, "1100", 0x1100},
    EntryCase{0x1000, 0x3000, "5000", 0x2F00}));
// clang-format on

TEST_F(MemWindowTest, AddressEntryPromptsOnRow25AndClearsTheScreen) {
    headlessType("A12");
    // Enter comes half a virtual second after the digits, so the entry has to keep waiting while
    // nothing arrives.
    headlessType("\r", 500);
    // Row 3 lies above the grid, so drawing the grid would not remove this text; clearing the
    // screen does.
    consoleLocate(3, 1);
    consolePrint("old");
    EXPECT_EQ(view(), 0);
    EXPECT_EQ(headlessText(3, 1, 3), "   ");
    EXPECT_EQ(headlessText(5, 1, 10), std::string(10, ' ')) << "the grid comes back next call";
    EXPECT_EQ(headlessText(24, 1, 25), "Current Addr : 0000000000");
    EXPECT_EQ(headlessText(25, 1, 8), "Val : 00");
}

TEST_F(MemWindowTest, AddressEntryPromptsOnRow25) {
    headlessType("a1F");
    // Set after SetUp, because headlessOpen puts the limit back to ten minutes. The exception
    // leaves the half-finished entry on the screen, where the checks below can read it.
    headlessSetStallLimit(1000);
    // Without an Enter the entry is still open when the script runs out of keys.
    EXPECT_THROW(view(), std::runtime_error);
    EXPECT_EQ(headlessText(25, 1, 17), "Add (Hexa): ? 1F ");
    EXPECT_TRUE(headlessCursorVisible());
}

TEST_F(MemWindowTest, ShowDrawsThePlainGridAndTakesOneKey) {
    // Colours other than the defaults show that the grid is drawn in whatever the caller has set.
    consoleColor(Cyan, Blue);
    headlessType("xy");
    MemWindowShow(buffer.data(), 8);
    EXPECT_EQ(headlessText(8, 1, 52), "    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
    EXPECT_EQ(headlessText(9, 1, 8), "00  00 0");
    EXPECT_EQ(headlessText(24, 1, 76),
              "F0  F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF        "
              "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF ");
    EXPECT_EQ(headlessFg(9, 5), Cyan);
    EXPECT_EQ(headlessBg(9, 60), Blue);
    EXPECT_EQ(headlessText(25, 1, 10), std::string(10, ' ')) << "no status lines";
    // The second key is still queued, so the call took x and nothing more.
    EXPECT_EQ(consoleInkey(), "y");
}

TEST(KeyCodes, ReadKeyCodeNeverWaits) {
    headlessOpen();
    headlessType("a", 5);
    EXPECT_EQ(ReadKeyCode(), -1);
    EXPECT_EQ(headlessNow(), 0);
    // These arrive at time 0 and so go ahead of the first a, which stays undelivered at 5 ms
    // because nothing here moves the clock.
    headlessType("a");
    headlessKey(KeyCtrlUp);
    headlessType("\xFF");
    EXPECT_EQ(ReadKeyCode(), 97);
    EXPECT_EQ(ReadKeyCode(), 256 + 141);
    EXPECT_EQ(ReadKeyCode(), 256) << "a lone 255";
}

TEST(KeyCodes, WaitKeyCodePollsEveryMillisecond) {
    headlessOpen();
    // An arrival at 7 ms is met exactly by steps of 1 ms; steps of 5 would end at 10.
    headlessKey(KeyDown, 7);
    EXPECT_EQ(WaitKeyCode(), 256 + 80);
    EXPECT_EQ(headlessNow(), 7);
}

// The scan code of an extended key is folded like a plain byte: 118 is also the code of v, so 256
// + 118 comes back as 256 + 86. 141 is no letter and stays.
TEST(KeyCodes, WaitKeyCodeUpperFoldsLettersOnly) {
    headlessOpen();
    headlessType("a1");
    headlessKey(ext(118));
    headlessKey(ext(141));
    EXPECT_EQ(WaitKeyCodeUpper(), 65);
    EXPECT_EQ(WaitKeyCodeUpper(), 49);
    EXPECT_EQ(WaitKeyCodeUpper(), 256 + 86);
    EXPECT_EQ(WaitKeyCodeUpper(), 256 + 141);
}

TEST(KeyCodes, WaitAnyKeyCodePromptsFirst) {
    headlessOpen();
    consoleLocate(7, 3);
    headlessType("z", 30);
    EXPECT_EQ(WaitAnyKeyCode(), 'z');
    EXPECT_EQ(headlessText(7, 3, 20), "Any key to continue ");
    // The prompt has 19 characters and starts in column 3, so the cursor stands right behind it
    // with no line feed sent.
    EXPECT_EQ(headlessCursorCol(), 22);
}

TEST(ByteHelpers, ReverseBits8) {
    // Bits above the low eight are ignored: 0x100 gives 0. As an example, 6 is 00000110, reversed
    // 01100000, which is 96.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {1, 128}, {6, 96}, {0x80, 1}, {0xF0, 0x0F}, {0x1FF, 0xFF}, {0x100, 0}, {0xA5, 0xA5}};
    for (auto [value, reversed] : cases)
        EXPECT_EQ(ReverseBits8(value), reversed) << value;
}

TEST(ByteHelpers, IsShownAsCharLooksAtTheLowByteAboveTheBlank) {
    // 0x120 has the low byte 0x20, a blank, and gives 0, while -1 has the low byte 0xFF and gives
    // 1.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {0, 0}, {31, 0}, {32, 0}, {33, 1}, {127, 1}, {255, 1}, {0x120, 0}, {0x121, 1}, {-1, 1}};
    for (auto [value, shown] : cases)
        EXPECT_EQ(IsShownAsChar(value), shown) << value;
}

// The areas overlap on purpose. memmove would leave 1 1 2 3 5 in the first case, so it cannot
// replace the forward copy whose repeating pattern is expected here.
TEST(ByteHelpers, CopyBytesCopiesFirstToLast) {
    uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CopyBytes(bytes + 1, bytes, 3);  // byte by byte: the first byte runs along
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{1, 1, 1, 1, 5}));
    uint8_t words[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CopyBytes(words + 4, words, 8);  // four at a time: the first unit runs along
    EXPECT_EQ(std::vector<uint8_t>(words, words + 12),
              (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(ByteHelpers, CopyBytesOfNothing) {
    uint8_t from[4] = {1, 2, 3, 4};
    uint8_t to[4] = {9, 9, 9, 9};
    CopyBytes(to, from, 0);
    CopyBytes(to, from, -4);
    EXPECT_EQ(std::vector<uint8_t>(to, to + 4), (std::vector<uint8_t>{9, 9, 9, 9}));
    // A count that is no multiple of four must leave the bytes behind it alone.
    CopyBytes(to, from, 2);
    EXPECT_EQ(std::vector<uint8_t>(to, to + 4), (std::vector<uint8_t>{1, 2, 9, 9}));
}

TEST(ByteHelpers, FillBytesSetsTheLowByte) {
    uint8_t bytes[6] = {0, 0, 0, 0, 0, 0};
    // The fill starts at the second byte and stops two short of the end, so a write outside the
    // range shows on either side.
    FillBytes(bytes + 1, 0x1AB, 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6),
              (std::vector<uint8_t>{0, 0xAB, 0xAB, 0xAB, 0, 0}));
    FillBytes(bytes, 7, 0);
    FillBytes(bytes, 7, -2);
    EXPECT_EQ(bytes[0], 0);
}

}  // namespace
