#pragma once
// A file's bytes as they are, read at any offset and searched from any offset on, for the
// viewer's hex view: only the bytes asked for are read, so a file of any size is shown
// whole without being held in memory. Plain standard-library streams, opened by the name
// the file system gives (file_system.h).
#include <cstdint>
#include <fstream>
#include <string>

struct FileBytes {
    std::ifstream stream;
    int64_t size = 0;  // as it was when the file was opened
};

// Opens the file for reading its bytes; false when it cannot be opened.
bool fileBytesOpen(const std::string& path, FileBytes& file);
// Up to `length` bytes from `offset` on; fewer at the end of the file.
std::string fileBytesRead(FileBytes& file, int64_t offset, int64_t length);
// The offset of the first occurrence of `bytes` at `from` or after, or -1 when there is
// none (or `bytes` is empty).
int64_t fileBytesFind(FileBytes& file, const std::string& bytes, int64_t from);
