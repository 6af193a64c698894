#pragma once
// Files for the access library's tests: a temporary directory that goes away with the test,
// and whole-file reads and writes.
#include <string>

struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& bytes);
// count bytes of a pattern in which every run of 256 differs from the last.
std::string patternBytes(size_t count);
