#pragma once
// Opening the board at start-up: bind the access library, take the board's lock, open the
// board by its PCI identifiers, map its memory, keep a copy of its configuration space and
// write the set-up pattern. Every failure ends the program with one line, and a second line
// saying why where that is known (a library refused as root, a board whose lock is held or
// cannot be taken, the reason our library gives for a board it cannot open or map);
// the lines stay readable in the terminal after the end.
#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t BoardVendorId = 0x1172;
inline constexpr int32_t BoardDeviceId = 0x5680;

// The board's PCI configuration space as read at start-up: byte k is offset k.
extern std::array<uint8_t, 256> configImage;

// The board module's defaults: the screen helpers' settings and a zeroed configImage.
void BoardDefaults();

// How a program ends after a start-up failure. The tools on the screen keep each line
// readable after the end, wait for a key and end with status 0 (the default); a program
// without a screen shows the lines its own way and ends at once with its own status.
struct StartUpFailureWay {
    void (*show)(const std::string& line);
    bool waitForKey;
    int exitStatus;
};
extern StartUpFailureWay startUpFailureWay;

inline constexpr const char* BoardInUseLine = "Board In Use By Another Program";
inline constexpr const char* BoardLockFailedLine = "Cannot Lock Board";

void OpenPcieBoard();
// Unmaps the board memory, closes and unloads the library, and lets the next program have
// the board.
void ClosePcieBoard();
// How a program on the board ends, by its quit key or on a quit request (Ctrl+C, a
// hang-up, kill): the board is closed and the screen cleared.
void CloseBoardAndClear();
void SetupBoard(int32_t profile);
void ReadConfigImage();
