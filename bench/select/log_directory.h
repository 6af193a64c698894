#pragma once
// A scratch directory of 2499 log files, the most the selector's file list holds without
// the overflow marker, named the way a bench engineer names them and created in a shuffled
// order so the directory does not hand them out sorted. It is the working directory while
// it exists.
#include <filesystem>
#include <string>

inline constexpr int FullList = 2499;

struct LogDirectory {
    std::filesystem::path started = std::filesystem::current_path();
    std::string path;

    LogDirectory();
    ~LogDirectory();
};
