#pragma once
// The board's configuration-space image (configImage, filled at start-up): writing it back
// into the board when the board still reports the same device, saving it to a file and
// loading it from one; and plain byte copies out of and into the mapped board memory.
#include <cstdint>
#include <string>

// Writes configImage back into configuration space when the board's device identifier
// (offsets 2 and 3) matches the image's; otherwise alerts "Device does not match" and
// leaves configuration space alone.
void RestoreConfigImage();

// The image file is the 256 bytes of configImage and nothing else. Relative names resolve
// in the executable's directory, which becomes the working directory. A failure is told on
// row 24 ("<name> not saved: " or "<name> not loaded: " and the reason), <name> being the
// path's last part.
//
// Writes the image over the start of the file: the file is replaced whole, as the log is,
// by a new one with the old one's rights, so a save that fails (a full disk, say) keeps the
// previous file. What follows the image's 256 bytes is kept only from an ordinary file at
// the name itself: a link there is replaced and never read or written through. A device or
// FIFO at the name is refused.
void SaveConfigImageFile(const std::string& name);
// Reads the image from the start of the file, opened for reading only (a link to a file is
// followed, nothing is ever created). Only an ordinary file is read: a FIFO or a device is
// refused at once. A file shorter than the image loads with the rest of it zeros and says so
// on row 24 ("<name> holds 4 bytes; the image's other 252 are zeros"); a failed load leaves
// the image as it was.
void LoadConfigImageFile(const std::string& name);

// Byte-by-byte copies between board memory at boardMem + offset and a buffer, in ascending
// order; a length of 0 or less copies nothing. The caller keeps the range inside the board.
void ReadBoardBytes(int32_t offset, int32_t length, uint8_t* destination);
void WriteBoardBytes(int32_t offset, int32_t length, const uint8_t* source);
