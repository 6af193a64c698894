#pragma once
// One emulated board as a file keeps it between runs (PCIACCESS_EMU_BOARD, board_file.h): a
// header (a mark and a format version), the board's clock with the calendar time it was read
// at, the receive logger's state, the generator's place in its stream, the configuration space
// and the board memory. Numbers are little-endian, so the 32-bit and 64-bit builds and both
// systems share a file.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t BoardConfigBytes = 256;
inline constexpr size_t BoardMemoryBytes = 0x20000;

// The size of every board image.
size_t boardImageBytes();
// Empty when image is a board's, else why not.
std::string boardImageFault(const std::string& image);
// Sets the board's clock on from the image's (board_clock.h), before anything reads it.
void boardImageResumeClock(const std::string& image);
// Puts the image's logger, generator, configuration space and memory in place; the serial
// source must be open.
void boardImageResume(const std::string& image, uint8_t* config, uint8_t* memory);
// The board as it is now.
std::string boardImageMake(const uint8_t* config, const uint8_t* memory);
