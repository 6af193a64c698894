#pragma once
// Where rxlogctl's save puts the log when the user names a FILE, one back end for each system
// (save_file_posix.cpp, save_file_win32.cpp). A FILE the user names is taken at its word: a
// symbolic link there stays a link and the file it leads to is the one replaced, the new
// file being made beside that file and put in its place. Anything there that is not an
// ordinary file (a device such as /dev/null, a FIFO, a socket, a directory) is refused,
// before anything is written: putting the log in its place would replace the system's own
// entry with a regular file.
#include <cstdint>
#include <string>

#include "toolkit/files/file_system.h"

// Follows links at named to the entry they lead to and sets file to it (named itself when it
// is no link). Returns an empty text when file is an ordinary file or nothing is there yet,
// else the reason the save is refused, in the system's words.
std::string FollowSaveFile(const std::string& named, std::string& file);
// Opens file, an ordinary file or nothing yet (as FollowSaveFile leaves it), for adding to
// its end: made when missing, never cut short, so a second capture goes on after the first.
// size gets what it held. NoFile, with the reason in the system's words, when it cannot be,
// or when something other than an ordinary file took the name meanwhile.
FileHandle OpenFileForAdding(const std::string& file, int64_t& size, std::string& reason);
// The size of a file opened by OpenFileForAdding as it is now: after a write that failed
// halfway (a full disk), how much of it reached the file. -1 when the system cannot say.
int64_t FileSizeNow(FileHandle file);

// Windows back end alone: where a symbolic link or junction at link leads, from its reparse data
// (the bytes FSCTL_GET_REPARSE_POINT gives): a relative link's target is taken from the link's
// folder. Empty for data that is neither.
std::wstring ReparseTarget(const std::wstring& link, const std::string& data);
