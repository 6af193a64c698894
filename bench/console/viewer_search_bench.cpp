// The viewer's search through the longest log it takes (10000 lines): from the Enter that
// ends the search text to the page redrawn around the match and made into the bytes the
// terminal gets (goal under 5 ms); and the bytes the terminal gets for a PgDn in the hex
// view. The console runs on a back end of the benchmark's own:
// it hands the viewer its keys one at a time, keeps the clock virtual so the viewer's
// waits for keys take no time, and renders every frame as the terminal back end would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/console/bench_log.h"
#include "tests/scratch_directory.h"
#include "toolkit/console/backends/screen_render.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/viewer/text_viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Script {
    std::vector<std::string> keys;
    size_t next = 0;
    size_t timedKey = 0;  // the key whose effect is timed, up to the viewer's next key poll
    Clock::time_point typed;
    Clock::duration taken{};
    int64_t nowMs = 0;
    ScreenView view;
    size_t frameBytes = 0;  // of the frame drawn for the timed key
};
Script script;

void present(const ConsoleScreen& screen) {
    const size_t bytes = screenRender(script.view, screen).size();
    if (script.next == script.timedKey + 1 && script.taken == Clock::duration{})
        script.frameBytes += bytes;
}

void pollInput() {
    if (script.next == script.timedKey + 1 && script.taken == Clock::duration{})
        script.taken = Clock::now() - script.typed;
    if (script.next == script.keys.size()) return;
    const std::string& key = script.keys[script.next];
    consoleQueueKey(static_cast<uint8_t>(key[0]) == 255 && key.size() == 2
                        ? ConsoleExtendedKey + static_cast<uint8_t>(key[1])
                        : static_cast<uint8_t>(key[0]));
    if (script.next == script.timedKey) script.typed = Clock::now();
    ++script.next;
}

int64_t now() {
    return script.nowMs;
}
void sleepMs(int ms) {
    script.nowMs += ms;
}
void noBeep() {}
void noPalette(int, int, int, int) {}
void noClose() {}
void noShowAfterClose(const std::string&) {}

std::vector<std::string> typed(const std::string& text) {
    std::vector<std::string> keys;
    for (char ch : text)
        keys.emplace_back(1, ch);
    return keys;
}

// Views the file with the keys; the effect of key number timedKey is timed and its frame
// counted. The page must end at expectedPosition (the bottom row's position field).
void timeKey(benchmark::State& state, const std::string& path, const std::vector<std::string>& keys,
             size_t timedKey, const std::string& expectedPosition) {
    consoleUseBackend(
        {present, pollInput, now, sleepMs, noBeep, noPalette, noClose, noShowAfterClose});
    for (auto _ : state) {
        script = Script{};
        script.keys = keys;
        script.timedKey = timedKey;
        consoleReset();
        ViewTextFile(path);
        state.SetIterationTime(std::chrono::duration<double>(script.taken).count());
    }
    std::string position;
    for (int col = 66; col < 78; ++col)
        position += static_cast<char>(consoleScreen().cells[24][col - 1].ch);
    if (position != expectedPosition)
        state.SkipWithError(("the page is at " + position + ", not " + expectedPosition).c_str());
    state.counters["frame_bytes"] = static_cast<double>(script.frameBytes);
}

// Views the log with the keys before the search, "/", the text and Enter (timed), Esc.
void timeSearch(benchmark::State& state, const std::vector<std::string>& before,
                const std::string& text, const std::string& expectedPosition) {
    LongBenchLog log;
    std::vector<std::string> keys = before;
    keys.push_back("/");
    for (const std::string& key : typed(text))
        keys.push_back(key);
    const size_t enter = keys.size();
    keys.push_back(KeyEnter);
    keys.push_back(KeyEsc);
    keys.push_back(KeyEsc);  // a message waits for a key of its own
    timeKey(state, log.path, keys, enter, expectedPosition);
}

// The log's last line, found from its first page: every line is looked through.
void BM_SearchTextView(benchmark::State& state) {
    timeSearch(state, {}, "RX line 0010000", "L:9978 P:001");
}
BENCHMARK(BM_SearchTextView)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same in the hex view: every byte of the file is read and looked through.
void BM_SearchHexView(benchmark::State& state) {
    const std::string text = benchLogText(ViewerFileLines);
    const size_t lastTopRow = (text.size() + 15) / 16 - 23;
    const size_t row = std::min(text.find("RX line 0010000") / 16, lastTopRow);
    char position[32];
    std::snprintf(position, sizeof position, "Ofs:%08zX", row * 16);
    timeSearch(state, {KeyF2}, "RX line 0010000", position);
}
BENCHMARK(BM_SearchHexView)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bytes that are nowhere in the file: the whole file is read, and the page stays.
void BM_SearchHexViewNoMatch(benchmark::State& state) {
    timeSearch(state, {KeyF2}, "&H000102", "Ofs:00000000");
}
BENCHMARK(BM_SearchHexViewNoMatch)->UseManualTime()->Unit(benchmark::kMillisecond);

// A save of a binary protocol's capture: the header and 8192 bytes of any value.
std::string binarySave() {
    std::mt19937 random(8192);
    std::string log = "Serial Line Log 12-17-2026 05:17:00 RdCnt=0/08192\r\n";
    for (int i = 0; i < 8192; ++i)
        log += static_cast<char>(random() & 255);
    return log;
}

// The bytes of the frame a PgDn from the hex view's third page draws (the page before it
// drawn in full), on a file of the given content.
void hexPageDown(benchmark::State& state, const std::string& content) {
    const std::filesystem::path directory = makeScratchDirectory("rxlog-hex-bench-");
    const std::string path = (directory / "SerLog.txt").string();
    std::ofstream(path, std::ios::binary) << content;
    const std::vector<std::string> keys = {KeyF2, KeyPgDn, KeyPgDn, KeyPgDn, KeyEsc};
    timeKey(state, path, keys, 3, "Ofs:00000450");
    std::filesystem::remove_all(directory);
}

void BM_HexPageDownRandomBytes(benchmark::State& state) {
    hexPageDown(state, binarySave());
}
BENCHMARK(BM_HexPageDownRandomBytes)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HexPageDownTextLog(benchmark::State& state) {
    hexPageDown(state, benchLogText(ViewerFileLines));
}
BENCHMARK(BM_HexPageDownTextLog)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
