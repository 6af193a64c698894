#pragma once
// Live dump screens of the board in the memory window: board memory through the access
// library's byte reads, and the PCI configuration space. Both re-read their 256 bytes on
// every pass, so the grid follows the board as it changes; Q or Esc leaves. Neither ever
// writes to the board.
#include <cstdint>

// Board memory offsets 0 to 8191, a window of 256 at a time; F holds the display until the
// next key.
void BarDump();
// Configuration-space offsets 0 to 255.
void ConfigSpaceDump();

// Moves count bytes through the library's ReadB / WriteB, one call per byte in ascending
// order from offset; selector goes to the library unchanged.
void ReadBBuffer(uint8_t* buffer, uint32_t count, int32_t offset, int32_t selector);
void WriteBBuffer(const uint8_t* buffer, uint32_t count, int32_t offset, int32_t selector);

// How long a pass that found no key waits before the next one (milliseconds): the board is
// shown far more often than anyone can see without it, and keys stay queued meanwhile.
inline constexpr int DumpPassPauseMs = 5;
