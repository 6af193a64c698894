/*
 * Creates empty files in a fresh temporary directory and works from there until destruction
 * restores the earlier working directory.
 */
#include "bench/select/log_directory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <vector>

LogDirectory::LogDirectory() {
    char pattern[] = "/tmp/rxlog-select-bench-XXXXXX";
    path = mkdtemp(pattern);
    std::vector<std::string> names;
    for (int i = 1; i <= FullList; ++i) {
        const char* stems[] = {"SerLog", "rx_capture", "BAUD115200_RUN"};
        // Number 10 gives rx_capture10.txt: every tenth extension is lower case.
        names.push_back(stems[i % 3] + std::to_string(i) + (i % 10 ? ".TXT" : ".txt"));
    }
    // The fixed seed repeats the same creation order each run.
    std::shuffle(names.begin(), names.end(), std::mt19937(2499));
    for (const std::string& name : names)
        close(open((path + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
    std::filesystem::current_path(path);
}

LogDirectory::~LogDirectory() {
    // Leaves first, so the process never stands in a deleted directory.
    std::filesystem::current_path(started);
    std::filesystem::remove_all(path);
}
