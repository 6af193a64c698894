#pragma once
// The memory window: a memory area shown 256 bytes at a time as a grid of hexadecimal
// bytes with a character column, a selection of 1, 2, 4 or 8 bytes whose value is shown
// below the grid, and keys that move the selection and the window through the area. The
// viewer only reads a buffer the caller fills, so it serves any memory the caller can copy.
//
// Also the numeric key codes some screens read keys as: -1 for no key, the byte for an
// ordinary key, 256 plus the scan code for an extended key.
#include <cstdint>
#include <string>

inline constexpr int MemWindowBytes = 256;

// Kept by the caller from frame to frame. Set up once with cursor 0, curAddr = startAddr,
// endAddr >= startAddr + 256 and unitSize 0 or 1.
struct MemWindowState {
    uint64_t curAddr;    // first byte of the window
    uint64_t cursor;     // offset of the selected unit inside the window
    uint64_t endAddr;    // the window start never moves above endAddr - 256
    uint64_t startAddr;  // the lowest window start the moving keys reach
    uint32_t unitSize;   // bytes in the selected unit: 1, 2, 4 or 8 (0 is taken as 1)
};

// One frame: draws the grid of the caller's 256 bytes (the memory from curAddr on) with its
// column header at `row`, reads at most one key without waiting and applies it, then draws
// the address and value lines on rows 24 and 25; `helpText` is appended to the key help.
// Returns 0 for a key handled here, -1 for no key, or the code of a key left to the caller.
int32_t MemWindowView(int row, const uint8_t* buffer, MemWindowState& state,
                      const std::string& helpText);
// The same grid without selection, colours or status lines; then waits for a key and drops it.
void MemWindowShow(const uint8_t* buffer, int row);

int32_t ReadKeyCode();       // never waits
int32_t WaitKeyCode();       // polls every millisecond until a key comes
int32_t WaitKeyCodeUpper();  // as WaitKeyCode, the key upper-cased first
int32_t WaitAnyKeyCode();    // "Any key to continue", then as WaitKeyCode

// The low 8 bits of value in reverse bit order.
int32_t ReverseBits8(int32_t value);
// 1 when the low 8 bits of value are above the blank, so the byte is shown as itself.
int32_t IsShownAsChar(int32_t value);
// Copies count bytes first to last, as 32-bit units when count is a multiple of 4.
void CopyBytes(void* destination, const void* source, int32_t count);
// Sets count bytes, first to last, to the low 8 bits of value.
void FillBytes(void* buffer, int32_t value, int32_t count);
