/*
 * Shows 256 bytes as a hexadecimal and character grid and lets keys move through a larger memory
 * area. One frame draws the caller's buffer, polls for a key, applies it to the caller's state and
 * then prints the status lines from the changed state. The buffer itself is never refilled here,
 * so after curAddr changes the caller has to supply the bytes for the new address before the next
 * frame. Key strings from the console are turned into numeric codes first, and the same conversion
 * serves the waiting functions. A few byte helpers for copying, filling and bit reversal stand
 * beside the window.
 */
#include "toolkit/widgets/memory_window.h"

#include <algorithm>
#include <cstring>

#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/keys/pc_keys.h"
#include "toolkit/console/line_editor.h"
#include "toolkit/numbers/number_text.h"

namespace {

constexpr int LineBytes = 16;
constexpr int SelectedColour = Yellow;
constexpr int PlainColour = LightGrey;
constexpr int StatusRow = 24;
constexpr int EntryRow = 25;
constexpr int PrintZoneWidth = 14;
constexpr int AddressDigits = 10;
constexpr uint64_t WindowBytes = MemWindowBytes;
constexpr uint64_t PageBytes = 4096;
constexpr uint64_t BlockBytes = 65536;

// The extended keys the window handles, as key codes.
constexpr int32_t Home = pcKey("Home").plain;
constexpr int32_t Up = pcKey("Up").plain;
constexpr int32_t PgUp = pcKey("PgUp").plain;
constexpr int32_t Left = pcKey("Left").plain;
constexpr int32_t Right = pcKey("Right").plain;
constexpr int32_t End = pcKey("End").plain;
constexpr int32_t Down = pcKey("Down").plain;
constexpr int32_t PgDn = pcKey("PgDn").plain;
constexpr int32_t CtrlPgDn = pcKey("PgDn").ctrl;
constexpr int32_t CtrlPgUp = pcKey("PgUp").ctrl;

const char* const KeyHelp = " <A><a>,<PgU>,<PgD>,<+>,<->,Up,Dwn,Lft,Rght";

// The low `digits` hexadecimal digits of value, upper case, leading zeros kept.
std::string hexText(uint64_t value, int digits) {
    std::string text(static_cast<size_t>(digits), '0');
    // Digits are filled in from the right and the loop stops once value is used up, so 0x1A in
    // four digits gives "001A".
    for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = "0123456789ABCDEF"[value & 15];
    return text;
}

int32_t keyCodeOf(const std::string& key) {
    if (key.empty()) return -1;
    const int32_t first = static_cast<uint8_t>(key[0]);
    // A first byte of 255 marks an extended key whose second byte is the scan code. Without a
    // second byte the result is ConsoleExtendedKey itself.
    if (first != 255) return first;
    return ConsoleExtendedKey + (key.size() > 1 ? static_cast<uint8_t>(key[1]) : 0);
}

std::string waitKeyString() {
    std::string key = consoleInkey();
    while (key.empty()) {
        // Sleeping between polls keeps the wait from using the processor without pause.
        consoleSleep(1);
        key = consoleInkey();
    }
    return key;
}

// One grid cell; with highlighting, a selected cell is yellow and yellow never outlives it.
void printCell(const std::string& text, bool selected, bool highlight) {
    if (selected) consoleColor(SelectedColour);
    consolePrint(text);
    if (highlight && consoleColor().foreground == SelectedColour) consoleColor(PlainColour);
}

// The grid with its column header at `row`; window offsets first .. end - 1 are selected.
void drawGrid(int row, const uint8_t* buffer, uint64_t first, uint64_t end, bool highlight) {
    // Each line below starts with two offset digits and two blanks, so a header starting in column
    // 5 stands over the byte cells.
    consoleLocate(row, 5, -1);
    std::string header;
    for (int column = 0; column < LineBytes; ++column)
        header += hexText(static_cast<uint64_t>(column), 2) + " ";
    consolePrint(header, true);
    for (int line = 0; line < MemWindowBytes; line += LineBytes) {
        consolePrint(hexText(static_cast<uint64_t>(line), 2) + "  ");
        for (int offset = line; offset < line + LineBytes; ++offset) {
            const auto at = static_cast<uint64_t>(offset);
            // The same half-open range test is used for both halves of the line, so a selected
            // byte is highlighted as digits and as a character. Equal bounds select nothing.
            printCell(hexText(buffer[offset], 2) + " ", at >= first && at < end, highlight);
        }
        consolePrint("       ");
        for (int offset = line; offset < line + LineBytes; ++offset) {
            const auto at = static_cast<uint64_t>(offset);
            const char shown =
                IsShownAsChar(buffer[offset]) ? static_cast<char>(buffer[offset]) : '.';
            printCell(std::string(1, shown), at >= first && at < end, highlight);
        }
        consolePrint("", true);
    }
}

// The window start one step towards the area's start, stopping there.
uint64_t stepBack(uint64_t address, uint64_t start, uint64_t step) {
    // Comparing with start + step comes before subtracting, because an unsigned address would wrap
    // round below zero. With start 0x10000 and step 4096, address 0x10200 is below 0x11000 and
    // gives 0x10000.
    return address >= start + step ? address - step : start;
}

// The window start one step towards the area's top, stopping there.
uint64_t stepForward(uint64_t address, uint64_t top, uint64_t step) {
    return address + step >= top ? top : address + step;
}

// The typed address: hexadecimal, pulled into the area, rounded down to a window start.
void enterAddress(MemWindowState& state, uint64_t top) {
    consoleLocate(EntryRow, 1, -1);
    const std::string entry = consoleInput("Add (Hexa): ", true);
    // The "&H" prefix makes the entry read as hexadecimal without the user typing it. An entry of
    // 12345 inside the area becomes window start 0x12300 after the masking below.
    uint64_t address = static_cast<uint32_t>(NumberTextValue("&H" + entry));
    if (address > top)
        address = static_cast<uint32_t>(top);
    else if (address < state.startAddr + WindowBytes)
        address = static_cast<uint32_t>(state.startAddr);
    state.curAddr = address & ~uint64_t{0xFF};
    // Clearing also removes the grid drawn earlier in this frame; the next frame draws it again.
    consoleClear();
}

// Applies one key code to the state; false when the key is not one of the window's.
bool applyKey(int32_t code, MemWindowState& state) {
    // The subtraction is unsigned, so it relies on endAddr being at least 256 above startAddr.
    const uint64_t top = state.endAddr - WindowBytes;
    // The highest cursor offset at which the whole unit still fits in the window: 252 for four
    // bytes.
    const uint64_t lastUnit = WindowBytes - state.unitSize;
    uint64_t& address = state.curAddr;
    uint64_t& cursor = state.cursor;
    switch (code) {
        case 'U':
        case 'u':
        case '-':
            address = stepBack(address, state.startAddr, WindowBytes);
            break;
        case 'D':
        case 'd':
        case '+':
            address = address < top ? address + WindowBytes : top;
            break;
        case PgUp:
            address = stepBack(address, state.startAddr, PageBytes);
            break;
        case PgDn:
            address = stepForward(address, top, PageBytes);
            break;
        case CtrlPgUp:
            address = stepBack(address, state.startAddr, BlockBytes);
            break;
        case CtrlPgDn:
            address = stepForward(address, top, BlockBytes);
            break;
        case Home:
            address = state.startAddr;
            break;
        case End:
            address = top;
            break;
        case Left:
            // Left and Right move by one byte whatever the unit size, so a unit may start at any
            // offset.
            if (cursor > 0) --cursor;
            break;
        case Right:
            cursor = cursor < lastUnit ? cursor + 1 : lastUnit;
            break;
        case Up:
            // From the first line there is no line above, so the cursor goes to offset 0 instead
            // of wrapping.
            cursor = cursor > 15 ? cursor - LineBytes : 0;
            break;
        case Down:
            // With four-byte units lastUnit is 252: offset 235 moves to 251, while 236 and
            // anything higher end at 252.
            cursor = cursor < lastUnit - LineBytes ? cursor + LineBytes : lastUnit;
            break;
        case ' ':
            // The size runs 1, 2, 4, 8 and back to 1.
            state.unitSize = state.unitSize * 2 > 8 ? 1 : state.unitSize * 2;
            // A larger unit may no longer fit where the cursor stands: offset 255 with one byte
            // becomes 254 when the size turns to two.
            cursor = std::min(cursor, WindowBytes - state.unitSize);
            break;
        case 'A':
        case 'a':
            enterAddress(state, top);
            break;
        default:
            // Code -1, meaning no key, ends up here as well, which is how the caller gets it back.
            return false;
    }
    return true;
}

// The selected unit, least significant byte first; sizes other than 1, 2, 4 and 8 read 0.
uint64_t selectedValue(const uint8_t* buffer, const MemWindowState& state) {
    const uint32_t size = state.unitSize;
    if (size != 1 && size != 2 && size != 4 && size != 8) return 0;
    uint64_t value = 0;
    // Counting down takes the most significant byte first: bytes 34 12 give 0x12, then 0x1234. The
    // test in the loop leaves out bytes beyond the window's end.
    for (uint64_t i = size; i-- > 0;) {
        if (state.cursor + i < WindowBytes) value = value << 8 | buffer[state.cursor + i];
    }
    return value;
}

// Blanks from the cursor to the start of the next 14-column print zone; at a zone's first
// column the whole zone is blanked.
void padToNextZone() {
    const int column = consoleCursorCol();
    // Zones start at columns 1, 15, 29 and so on. From column 11 the next start is 15, which makes
    // four blanks.
    const int next = ((column - 1) / PrintZoneWidth + 1) * PrintZoneWidth + 1;
    consolePrint(std::string(static_cast<size_t>(next - column), ' '));
}

void drawStatus(const uint8_t* buffer, const MemWindowState& state, const std::string& helpText) {
    consoleLocate(StatusRow, 1, -1);
    consolePrint("Current Addr : " + hexText(state.curAddr, AddressDigits) + KeyHelp + helpText,
                 true);
    consolePrint("Val : " +
                 hexText(selectedValue(buffer, state), 2 * static_cast<int>(state.unitSize)));
    // Two zones of blanks: the digits of a longer value shown before do not remain.
    padToNextZone();
    // After a two-digit value the blanks reach column 28, past column 22 where the sixteen digits
    // of an eight-byte value end.
    padToNextZone();
}

}  // namespace

int32_t MemWindowView(int row, const uint8_t* buffer, MemWindowState& state,
                      const std::string& helpText) {
    // Size 0 would select nothing, and doubling it with the blank key would leave it at 0.
    if (state.unitSize == 0) state.unitSize = 1;
    drawGrid(row, buffer, state.cursor, state.cursor + state.unitSize, true);
    // Polling happens after the grid is drawn, so a moved selection appears in the grid one frame
    // later, while the status lines show it at once.
    const int32_t code = ReadKeyCode();
    const int32_t result = applyKey(code, state) ? 0 : code;
    drawStatus(buffer, state, helpText);
    return result;
}

void MemWindowShow(const uint8_t* buffer, int row) {
    // The empty range 0 to 0 and the switched-off highlighting leave the console colours
    // untouched.
    drawGrid(row, buffer, 0, 0, false);
    WaitKeyCode();
}

int32_t ReadKeyCode() {
    return keyCodeOf(consoleInkey());
}

int32_t WaitKeyCode() {
    return keyCodeOf(waitKeyString());
}

int32_t WaitKeyCodeUpper() {
    return keyCodeOf(KeyUpper(waitKeyString()));
}

int32_t WaitAnyKeyCode() {
    consolePrint("Any key to continue");
    return WaitKeyCode();
}

int32_t ReverseBits8(int32_t value) {
    int32_t reversed = 0;
    // Bit n moves to place 7 - n, so 0x06 becomes 0x60. Bits above the lowest eight are ignored.
    for (int bit = 0; bit < 8; ++bit)
        reversed |= ((value >> bit) & 1) << (7 - bit);
    return reversed;
}

int32_t IsShownAsChar(int32_t value) {
    // The blank itself gives 0, so drawGrid shows byte 0x20 as a dot, while 0x21 to 0xFF appear as
    // characters.
    return (value & 0xFF) > ' ' ? 1 : 0;
}

void CopyBytes(void* destination, const void* source, int32_t count) {
    if (count <= 0) return;
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    // The unit size matters when the areas overlap. With count 3 and the destination one byte
    // above the source, each byte written is read next, so the first byte spreads through the
    // destination.
    const size_t unit = count % 4 == 0 ? 4 : 1;
    for (size_t at = 0; at < static_cast<size_t>(count); at += unit) {
        uint32_t word = 0;
        // Going through word with memcpy lets both pointers have any alignment.
        std::memcpy(&word, from + at, unit);
        std::memcpy(to + at, &word, unit);
    }
}

void FillBytes(void* buffer, int32_t value, int32_t count) {
    // Zero and negative counts leave the buffer untouched.
    if (count <= 0) return;
    std::fill_n(static_cast<unsigned char*>(buffer), count, static_cast<unsigned char>(value));
}
