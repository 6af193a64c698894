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
// in the executable's directory, which becomes the working directory. A file that cannot be
// opened is skipped without a word.
//
// Writes the image over the start of the file (a longer file keeps its tail; a missing one
// is created). The file is replaced whole, as the log is: a save that fails once the file
// is open (a full disk, say) keeps the previous file and alerts "<name> not saved: " and the
// system's reason.
void SaveConfigImageFile(const std::string& name);
// Reads the image from the start of the file, which is opened for reading only; bytes the
// file lacks become 0. A missing file is created empty, so the image becomes all zeros.
void LoadConfigImageFile(const std::string& name);

// Byte-by-byte copies between board memory at boardMem + offset and a buffer, in ascending
// order; a length of 0 or less copies nothing. The caller keeps the range inside the board.
void ReadBoardBytes(int32_t offset, int32_t length, uint8_t* destination);
void WriteBoardBytes(int32_t offset, int32_t length, const uint8_t* source);
