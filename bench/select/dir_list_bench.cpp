// Reading and ordering a full file list: 2499 files, the most the selector's file list holds
// without the overflow marker. Goal: under 30 ms for one ReadDirList.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/select/log_directory.h"
#include "toolkit/select/name_list.h"

namespace {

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
