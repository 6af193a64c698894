/*
 * Gives tests randomly named temporary directories that their destructor removes, whole-file
 * binary reads and writes, and a repeatable byte pattern.
 */
#include "tests/pciaccess/test_files.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

// A new directory of a name no one has taken.
TempDir::TempDir() {
    std::random_device random;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        std::filesystem::path candidate = base / ("pciaccess-test-" + std::to_string(random()));
        // False means the name is taken, so another is drawn.
        if (std::filesystem::create_directory(candidate)) {
            path = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ignored);
}

std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string patternBytes(size_t count) {
    std::string bytes(count, '\0');
    // Byte 0 is 0 and byte 256 is 1793, cut to 1: each run is shifted by one.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 256);
    return bytes;
}
