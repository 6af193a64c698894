#pragma once
// The file that holds one emulated board between runs (PCIACCESS_EMU_BOARD), read whole at
// open and written whole at close. The library may run as root in a folder other accounts
// can write, so a file is taken only when it is a regular file of this account's with no other
// name: a symbolic link (on Windows any reparse point) or a hard link planted at the name, or
// another account's file, is refused. One implementation per system (board_file_posix.cpp,
// board_file_windows.cpp).
#include <cstddef>
#include <string>

enum class BoardFileRead { Missing, Read, Refused };

// Reads the file whole into bytes (at most limit bytes, and one more to show it is longer);
// Missing when there is no file at path, Refused with the reason when it may not be used.
BoardFileRead boardFileRead(const std::string& path, size_t limit, std::string& bytes,
                            std::string& reason);
// Replaces the file by bytes in one step: they go to a new file beside it, which then takes
// its name, so that the file holds either the old board or the new one whatever happens on
// the way. False with the reason on failure (the old file stays).
bool boardFileWrite(const std::string& path, const std::string& bytes, std::string& reason);
