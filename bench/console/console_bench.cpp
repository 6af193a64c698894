// What the console's terminal back end costs: the bytes sent to the terminal for a full
// repaint, for one changed cell and for an unchanged frame, and the processor time a
// program takes while it waits for a key on a real (pseudo-)terminal.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/console/backends/pty_terminal.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/backends/screen_render.h"
#include "toolkit/console/backends/terminal_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"

namespace {

constexpr int IdleSeconds = 2;

// A menu-like screen: a title bar, lines of text, a framed box and a status line.
const ConsoleScreen& menuScreen() {
    headlessOpen();
    consoleColor(15, 1);
    consoleLocate(1, 1);
    consolePrint(std::string(80, ' '));
    consoleLocate(1, 30);
    consolePrint("Receive logging menu");
    consoleColor(7, 0);
    for (int row = 3; row <= 20; ++row) {
        consoleLocate(row, 4);
        consolePrint("Line " + std::to_string(row) + ": baud rate, mode byte, counters");
    }
    consoleColor(14, 1);
    consoleLocate(10, 50);
    consolePrint("\xC9" + std::string(20, '\xCD') + "\xBB");
    consoleColor(15, 12);
    consoleLocate(24, 2);
    consolePrint(std::string(78, ' '));
    consoleLocate(25, 1);
    consoleColor(0, 7);
    consolePrint(std::string(79, ' '));
    return consoleScreen();
}

void FullRepaintBytes(benchmark::State& state) {
    const ConsoleScreen& screen = menuScreen();
    ScreenView view;
    size_t bytes = 0;
    for (auto _ : state) {
        screenViewForget(view);
        bytes = screenRender(view, screen).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(FullRepaintBytes);

void OneChangedCellBytes(benchmark::State& state) {
    ConsoleScreen screen = menuScreen();
    ScreenView view;
    screenRender(view, screen);
    size_t bytes = 0;
    for (auto _ : state) {
        ConsoleCell& cell = screen.cells[11][39];
        cell.ch = cell.ch == 'A' ? 'B' : 'A';
        bytes += screenRender(view, screen).size();
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(OneChangedCellBytes);

void UnchangedFrameBytes(benchmark::State& state) {
    const ConsoleScreen& screen = menuScreen();
    ScreenView view;
    screenRender(view, screen);
    size_t bytes = 0;
    for (auto _ : state)
        bytes += screenRender(view, screen).size();
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(UnchangedFrameBytes);

// Processor time of the calling thread (the helper thread's is not the program's).
double threadSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The program sits at WaitKey on a pseudo-terminal with nobody typing; a helper thread
// reads what it draws and presses a key after a couple of seconds.
void IdleAtWaitKeyCpu(benchmark::State& state) {
    for (auto _ : state) {
        consoleReset();
        PtyTerminal pty = ptyAttach(80, 25);
        terminalConsoleOpen("console_bench");
        std::thread typist([&pty] {
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(IdleSeconds);
            while (std::chrono::steady_clock::now() < end)
                ptyRead(pty, 100);
            ptyType(pty, "x");
        });
        double cpuBefore = threadSeconds();
        auto wallBefore = std::chrono::steady_clock::now();
        std::string key;
        WaitKey(key);
        std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
        double cpu = threadSeconds() - cpuBefore;
        typist.join();
        terminalConsoleClose();
        ptyDetach(pty);
        state.counters["cpu_percent"] = 100.0 * cpu / wall.count();
        if (key != "x") state.SkipWithError("the key did not arrive");
    }
}
BENCHMARK(IdleAtWaitKeyCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
