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

// Windows back end alone: where a symbolic link or junction at link leads, from its reparse data
// (the bytes FSCTL_GET_REPARSE_POINT gives): a relative link's target is taken from the link's
// folder. Empty for data that is neither.
std::wstring ReparseTarget(const std::wstring& link, const std::string& data);
