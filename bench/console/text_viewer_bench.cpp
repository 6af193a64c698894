// The text viewer on the longest file it takes: from ViewTextFile to its first page drawn
// (goal under 20 ms), and the memory it holds for the file while it shows it; the same on
// captures of 100 and 300 MiB without line feeds (goal under 100 ms and 32 MiB).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <new>
#include <string>

#include "bench/console/bench_log.h"
#include "tests/scratch_directory.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/viewer/text_viewer.h"

namespace {

// Heap bytes in use, and the most there were since the last reset of the peak; every
// allocation of the process goes through the operators below.
size_t heapInUse = 0;
size_t heapPeak = 0;

void* allocate(size_t size) {
    void* block = malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    heapInUse += malloc_usable_size(block);
    if (heapInUse > heapPeak) heapPeak = heapInUse;
    return block;
}

void release(void* block) {
    if (!block) return;
    heapInUse -= malloc_usable_size(block);
    free(block);
}

// The viewer reads the file, draws the frame and the first page and waits for a key; Esc
// is already there, so it returns as soon as the page is drawn.
void firstPage(benchmark::State& state, const std::string& path) {
    size_t heapHeld = 0;
    for (auto _ : state) {
        state.PauseTiming();
        headlessOpen();
        headlessKey(KeyEsc);
        size_t before = heapInUse;
        heapPeak = heapInUse;
        state.ResumeTiming();
        ViewTextFile(path);
        heapHeld = heapPeak - before;
    }
    // The page on screen is the file's first: the frame's title and line 1 in the window.
    if (headlessText(1, 4, 6) != "File: " ||
        headlessText(2, 3, 26) != benchLogText(1).substr(0, 26))
        state.SkipWithError("the viewer did not draw the file's first page");
    state.counters["heap_MiB"] = static_cast<double>(heapHeld) / (1024.0 * 1024.0);
}

void BM_ViewTextFileFirstPage(benchmark::State& state) {
    LongBenchLog log;
    firstPage(state, log.path);
}
BENCHMARK(BM_ViewTextFileFirstPage)->Unit(benchmark::kMillisecond);

// A capture of state.range(0) MiB copied from another PC, its lines ended by carriage
// returns alone: one line as long as the file, every byte of it looked at for a line feed.
void BM_ViewTextFileFirstPageCapture(benchmark::State& state) {
    const std::filesystem::path directory = makeScratchDirectory("rxlog-capture-bench-");
    const std::string path = (directory / "SerLog.txt").string();
    writeCaptureWithoutLineFeeds(path, static_cast<int>(state.range(0)));
    firstPage(state, path);
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_ViewTextFileFirstPageCapture)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, size_t) noexcept {
    release(block);
}
void operator delete[](void* block, size_t) noexcept {
    release(block);
}

BENCHMARK_MAIN();
