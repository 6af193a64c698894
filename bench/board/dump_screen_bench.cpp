// The board dump screens at rest, on the emulated board through the real access library:
// the processor time of one pass, the share of a processor the paced screen takes, and the
// terminal bytes a pass costs when the board does not change.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "board/board_open.h"
#include "board/dump_screens.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/backends/screen_render.h"
#include "toolkit/console/console.h"

namespace {

ScreenView terminalView;
int64_t terminalBytes = 0;
benchmark::State* running = nullptr;
int passes = 0;
bool sleepForReal = false;

// The console's output goes to a renderer like the terminal's; only its bytes are counted.
void benchPresent(const ConsoleScreen& screen) {
    terminalBytes += static_cast<int64_t>(screenRender(terminalView, screen).size());
}

// A dump screen looks for a key once a pass, so the benchmark's iterations are its passes;
// when they are done, Q leaves the screen. The first pass draws the whole screen, which
// reaches the terminal by the second pass's key read (the status lines come after the first
// pass's); the count starts after that.
void benchPoll() {
    if (running->KeepRunning()) {
        if (++passes == 2) terminalBytes = 0;
        return;
    }
    consoleQueueKey('Q');
}

int64_t benchNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void benchSleep(int ms) {
    if (sleepForReal) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void noBeep() {}
void noPalette(int, int, int, int) {}
void noClose() {}
void noShowAfterClose(const std::string&) {}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The emulated board, opened once for all runs. A board that does not open fails the run.
bool boardOpen() {
    static const bool opened = [] {
        setenv("PCIACCESS_BACKEND", "emulator", 1);
        setenv("PCIACCESS_EMU_SERIAL", "none", 1);
        headlessOpen();
        try {
            OpenPcieBoard();
        } catch (const std::runtime_error&) {
            return false;  // the failure line waited for a key no one will press
        }
        return true;
    }();
    return opened;
}

void runScreen(benchmark::State& state, void (*screen)(), bool paced) {
    if (!boardOpen()) {
        state.SkipWithError("the emulated board does not open");
        return;
    }
    consoleUseBackend({benchPresent, benchPoll, benchNow, benchSleep, noBeep, noPalette, noClose,
                       noShowAfterClose});
    consoleReset();
    screenViewForget(terminalView);
    running = &state;
    passes = 0;
    sleepForReal = paced;
    const double cpuBefore = processSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    screen();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    state.counters["terminal_bytes_per_pass"] =
        benchmark::Counter(static_cast<double>(terminalBytes), benchmark::Counter::kAvgIterations);
    if (paced)
        state.counters["cpu_percent"] = 100.0 * (processSeconds() - cpuBefore) / wall.count();
}

// One pass without the pause between idle passes: what a pass costs the processor.
void BM_DumpPass(benchmark::State& state, void (*screen)()) {
    runScreen(state, screen, false);
}

// Passes as the screen runs them, pauses included: the share of a processor it takes at rest.
void BM_DumpAtRest(benchmark::State& state, void (*screen)()) {
    runScreen(state, screen, true);
}

BENCHMARK_CAPTURE(BM_DumpPass, BarDump, BarDump);
BENCHMARK_CAPTURE(BM_DumpPass, ConfigSpaceDump, ConfigSpaceDump);
BENCHMARK_CAPTURE(BM_DumpAtRest, BarDump, BarDump)->Iterations(400)->UseRealTime();
BENCHMARK_CAPTURE(BM_DumpAtRest, ConfigSpaceDump, ConfigSpaceDump)->Iterations(400)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
