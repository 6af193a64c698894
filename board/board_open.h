#pragma once
// Opening the board at start-up: bind the access library, take the board's lock, open the
// board by its PCI identifiers, map its memory, keep a copy of its configuration space and
// write the set-up pattern. Every failure ends the program with one line, and a second line
// saying why where that is known (a library refused as root, a board whose lock is held or
// cannot be taken, the reason our library gives for a board it cannot open or map), shown
// the way the program says (startUpFailureWay): the tools on the screen keep the lines
// readable in the terminal after the end (board_screen.h).
#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t BoardVendorId = 0x1172;
inline constexpr int32_t BoardDeviceId = 0x5680;

// The board's PCI configuration space as read at start-up: byte k is offset k.
extern std::array<uint8_t, 256> configImage;

// How a program ends after a start-up failure: how it shows each line, what it waits for
// before it ends (nothing when null), how it ends and with what status. Unless the program
// says otherwise: each line on standard error, no wait, status 1.
struct StartUpFailureWay {
    void (*show)(const std::string& line);
    void (*waitForKey)();
    void (*end)(int status);
    int exitStatus;
};
extern StartUpFailureWay startUpFailureWay;

inline constexpr const char* BoardInUseLine = "Board In Use By Another Program";
inline constexpr const char* BoardLockFailedLine = "Cannot Lock Board";

void OpenPcieBoard();
// Unmaps the board memory, closes and unloads the library, and lets the next program have
// the board.
void ClosePcieBoard();
void SetupBoard(int32_t profile);
void ReadConfigImage();
