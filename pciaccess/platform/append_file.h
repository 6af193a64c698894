#pragma once
// Files the library appends lines to: its failure log and the emulator's trace. The library
// may run with full rights beside the tool (as root on Linux), often in a folder other
// accounts can write, so nothing planted at the name may redirect a write to another file: a
// final symbolic link (on Windows any reparse point) is never followed, and the file is kept
// only when it is a regular file with no other name (a link count of one) or, where
// `pipeAllowed`, a pipe that somebody reads. A missing file is created. A file stays open for
// appending until closed; each line goes out in one system call, which is safe inside the
// fault handler. One implementation per system (append_file_posix.cpp,
// append_file_windows.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

using AppendFile = intptr_t;  // a file descriptor or a handle
inline constexpr AppendFile NoAppendFile = -1;

// Opens path for appending; NoAppendFile with the reason when it may not or cannot.
AppendFile appendFileOpen(const std::string& path, bool pipeAllowed, std::string& reason);
void appendFileWrite(AppendFile file, const char* bytes, size_t length);
void appendFileClose(AppendFile file);
