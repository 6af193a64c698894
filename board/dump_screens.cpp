#include "board/dump_screens.h"

#include <string>

#include "board/access_binding.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/numbers/number_format.h"
#include "toolkit/widgets/memory_window.h"

namespace {

constexpr int GridRow = 4;
constexpr int TitleIndent = 28;  // two print zones
constexpr uint64_t BoardMemoryEnd = 8192;
constexpr uint64_t ConfigSpaceEnd = 256;
constexpr int ReasonRow = 21;  // the two rows between the grid and the key help
constexpr int ReasonRows = 2;
constexpr int ScreenColumns = 80;

void drawTitle(const std::string& title) {
    consoleLocate(1, 1, -1);
    const std::string indent(TitleIndent, ' ');
    consolePrint(indent + title, true);
    consolePrint(indent + std::string(title.size(), '-'), true);
}

// The 32-bit library offset of a board-memory address.
int32_t libraryOffset(uint64_t address) {
    return static_cast<int32_t>(static_cast<uint32_t>(address));
}

// Under the grid, why the library could not read all of configuration space (without root
// the kernel gives only its first 64 bytes, the rest stays 00); blank rows when it could.
void drawReason(const std::string& reason) {
    const std::string rows = FitFieldStr(reason, ReasonRows * ScreenColumns, 0);
    for (int row = 0; row < ReasonRows; ++row) {
        consoleLocate(ReasonRow + row, 1, -1);
        consolePrint(rows.substr(static_cast<size_t>(row * ScreenColumns), ScreenColumns));
    }
}

// Reads configuration-space offsets 0 to 255 into buffer, and shows why when it cannot.
void readConfigSpace(uint8_t* buffer) {
    const bool read = pcieDll.ReadWriteConfigSpace(buffer, MemWindowBytes, 0, -1) == 0;
    drawReason(read ? std::string() : AccessFailureReason());
}

// One dump screen: clears once, then passes until Q or Esc. The board memory dump reads
// before its title, at the window's address, and knows F; the configuration dump reads
// after its title, always offsets 0 to 255.
void runDump(const std::string& title, bool boardMemory) {
    uint8_t buffer[MemWindowBytes] = {};
    MemWindowState state{0, 0, boardMemory ? BoardMemoryEnd : ConfigSpaceEnd, 0, 0};
    consoleClear();
    for (;;) {
        if (boardMemory) ReadBBuffer(buffer, MemWindowBytes, libraryOffset(state.curAddr), 0);
        drawTitle(title);
        if (!boardMemory) readConfigSpace(buffer);
        const int32_t code = MemWindowView(GridRow, buffer, state, "");
        const std::string key(1, static_cast<char>(code & 0xFF));
        if (key == "Q" || key == KeyEsc) return;
        if (boardMemory && key == "F") WaitKeyDiscard();
        if (code == -1) consoleSleep(DumpPassPauseMs);
    }
}

// The screen runs with the cursor hidden: the yellow selection shows where the user is, and
// a cursor shown at the key read (below the grid) and again after the status lines would
// cost the terminal two cursor moves on every pass of an unchanged board.
void runDumpWithoutCursor(const std::string& title, bool boardMemory) {
    const bool cursorShown = consoleScreen().cursorVisible;
    consoleLocate(0, 0, 0);
    runDump(title, boardMemory);
    consoleLocate(0, 0, cursorShown ? 1 : 0);
}

}  // namespace

void BarDump() {
    runDumpWithoutCursor("Bar Dump", true);
}

void ConfigSpaceDump() {
    runDumpWithoutCursor("Config Space Dump", false);
}

void ReadBBuffer(uint8_t* buffer, uint32_t count, int32_t offset, int32_t selector) {
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = static_cast<uint8_t>(
            pcieDll.ReadB(static_cast<int32_t>(static_cast<uint32_t>(offset) + i), selector));
}

void WriteBBuffer(const uint8_t* buffer, uint32_t count, int32_t offset, int32_t selector) {
    for (uint32_t i = 0; i < count; ++i)
        pcieDll.WriteB(buffer[i], static_cast<int32_t>(static_cast<uint32_t>(offset) + i),
                       selector);
}
