#pragma once
// A file's bytes as they are, read at any offset and searched from any offset on, for the
// viewer: only the bytes asked for are read, a block at a time, and only the last block
// read is kept, so a file of any size is shown whole without being held in memory. Plain
// standard-library streams, opened by the name the file system gives (file_system.h).
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

// The size of the blocks a file is read in, and the most of it that is held at once.
inline constexpr int64_t FileBlockBytes = 65536;

struct FileBytes {
    std::ifstream stream;
    int64_t size = 0;  // as it was when the file was opened
    // The block last read: the file's bytes from blockStart on (a multiple of the block size).
    int64_t blockStart = -1;
    std::string block;
};

// Opens the file for reading its bytes; false when it cannot be opened.
bool fileBytesOpen(const std::string& path, FileBytes& file);
// The bytes from `offset` to the end of the block that holds it, read when that block is
// not the one held; empty at or past the end of the file. Valid until the next read.
std::string_view fileBytesAt(FileBytes& file, int64_t offset);
// Up to `length` bytes from `offset` on; fewer at the end of the file.
std::string fileBytesRead(FileBytes& file, int64_t offset, int64_t length);
// The offset of the first occurrence of `bytes` that starts at `from` or after and ends by
// `end` (the end of the file when left out), or -1 when there is none (or `bytes` is empty).
int64_t fileBytesFind(FileBytes& file, const std::string& bytes, int64_t from, int64_t end = -1);
