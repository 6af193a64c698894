#pragma once
// A fresh, empty directory for a test's files under the system's temporary directory.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

inline std::filesystem::path makeScratchDirectory(const std::string& prefix) {
    std::random_device random;
    for (;;) {
        std::filesystem::path directory =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(directory, error)) return directory;
        if (error) throw std::filesystem::filesystem_error("scratch directory", directory, error);
    }
}
