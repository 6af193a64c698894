#pragma once
// The board emulator back end (PCIACCESS_BACKEND=emulator): a simulated board with vendor 1172h
// and device 5680h that the tool cannot tell from a real one through the entry points.
//
// - Board memory: 128 KiB, created at InitPCIAccess and kept until Close. The 8 KiB at offset
//   0 hold a pattern (each 32-bit word is C0DE0000h + its offset); the rest is zero. Mmap maps
//   it (one block of memory seen through two views, shared_memory.h: the view the tool gets,
//   and the emulator's own).
// - The pages 1B000h-1CFFFh, which hold the receive logger's register window (data byte at
//   1B350h, index byte at 1B351h) and the set-up block (1C000h-1C00Fh), are served by the fault
//   server: the window reaches the logger model (rx_logger.h), every other byte there behaves
//   as plain memory, and every load and store there can be traced.
// - Configuration space: a 256-byte header of a PCIe endpoint with one 128 KiB memory BAR;
//   writes change only the command register, cache line size, latency timer, BAR 0 (its size
//   bits stay 0) and the interrupt line, as on a real board.
// - Each InitPCIAccess powers up a board of its own, unless PCIACCESS_EMU_BOARD names a file
//   that keeps one board from a run to the next (board_image.h, board_file.h): then a run
//   finds the board as the last one closed it, its clock gone on meanwhile.
// - PCIACCESS_EMU_SERIAL chooses the logger's serial source (serial_source.h),
//   PCIACCESS_EMU_TRACE a trace file (emulator_trace.h), and PCIACCESS_EMU_FAIL injects a
//   failure for tests: `open` (InitPCIAccess fails), `map` (Mmap fails) or `map-null` (Mmap
//   succeeds without storing an address). PCIACCESS_EMU_READOUT=ring-order makes the logger
//   read out in ring order instead of oldest first (rx_logger.h).
#include "pciaccess/access_backend.h"

const AccessBackend& emulatorBackend();
