#pragma once
// Opening the board at start-up: bind the access library, open the board by its PCI
// identifiers, map its memory, keep a copy of its configuration space and write the
// set-up pattern. Every failure ends the program with one line (a library refused as root
// gets a second line saying why); the lines stay readable in the terminal after the end.
#include <array>
#include <cstdint>

inline constexpr int32_t BoardVendorId = 0x1172;
inline constexpr int32_t BoardDeviceId = 0x5680;

// The board's PCI configuration space as read at start-up: byte k is offset k.
extern std::array<uint8_t, 256> configImage;

// The board module's defaults: the screen helpers' settings and a zeroed configImage.
void BoardDefaults();

void OpenPcieBoard();
void ClosePcieBoard();
// How a program on the board ends, by its quit key or on a quit request (Ctrl+C, a
// hang-up, kill): the board is closed and the screen cleared.
void CloseBoardAndClear();
void SetupBoard(int32_t profile);
void ReadConfigImage();
