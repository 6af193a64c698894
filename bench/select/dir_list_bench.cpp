// Reading and ordering a full file list: 2499 files, the most the selector's file list holds
// without the overflow marker. Goal: under 30 ms for one ReadDirList.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "toolkit/select/name_list.h"

namespace {

constexpr int FullList = 2499;

// A scratch directory of log files named the way a bench engineer names them, created in a
// shuffled order so the directory does not hand them out sorted.
struct LogDirectory {
    std::filesystem::path started = std::filesystem::current_path();
    std::string path;

    LogDirectory() {
        char pattern[] = "/tmp/rxlog-select-bench-XXXXXX";
        path = mkdtemp(pattern);
        std::vector<std::string> names;
        for (int i = 1; i <= FullList; ++i) {
            const char* stems[] = {"SerLog", "rx_capture", "BAUD115200_RUN"};
            names.push_back(stems[i % 3] + std::to_string(i) + (i % 10 ? ".TXT" : ".txt"));
        }
        std::shuffle(names.begin(), names.end(), std::mt19937(2499));
        for (const std::string& name : names)
            close(open((path + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
        std::filesystem::current_path(path);
    }
    ~LogDirectory() {
        std::filesystem::current_path(started);
        std::filesystem::remove_all(path);
    }
};

void readFullList(benchmark::State& state, const std::string& extension) {
    LogDirectory directory;
    NameList list(FullList + 2);
    int count = 0;
    for (auto _ : state) {
        ReadDirList(extension, 0, list, count);
        benchmark::DoNotOptimize(list.data());
    }
    if (count != FullList) state.SkipWithError("the list did not hold every file");
}

// Files of one extension: the numbered-name ordering, which splits both names per comparison.
void BM_ReadDirListNumbered(benchmark::State& state) {
    readFullList(state, "TXT");
}
BENCHMARK(BM_ReadDirListNumbered)->Unit(benchmark::kMillisecond);

// Every file: the plain ordering.
void BM_ReadDirListPlain(benchmark::State& state) {
    readFullList(state, "*");
}
BENCHMARK(BM_ReadDirListPlain)->Unit(benchmark::kMillisecond);

}  // namespace
