// What the tool pays on Windows for the emulated board, where Google Benchmark has no build:
// every access to the register window is an access violation served by the library's
// vectored exception handler. The same cases as pciaccess_bench on Linux, each timed over
// many accesses and several rounds; the best round is the figure (the least disturbed by the
// rest of the machine). Prints one line per case: the wall time and, as Google Benchmark's
// CPU column, the process's own processor time (Wine's server, which takes part in every
// exception, is another process and not counted there).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pciaccess/emulator/rx_logger.h"
#include "pciaccess/pci_access.h"

namespace {

constexpr int32_t RxData = 0x1B350;
constexpr int32_t RxIndex = 0x1B351;
constexpr int LogBytes = static_cast<int>(RxRingSize);
constexpr int Rounds = 7;
constexpr int AccessesPerRound = 20000;

// The emulated board as the tool opens it, listening to the default generator line.
volatile uint8_t* openBoard() {
    void* address = nullptr;
    if (InitPCIAccess(0x1172, 0x5680, 0) != 0 || Mmap(&address, 0, 0) != 0) {
        std::fprintf(stderr, "the emulated board does not open: see PCIAccessDll.log\n");
        std::exit(1);
    }
    return static_cast<volatile uint8_t*>(address);
}

struct Timing {
    double wall;  // microseconds per repetition
    double cpu;
};

// The process's processor time so far, user and kernel, in microseconds.
double processorMicroseconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& time) {
        return (static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 10.0;
    };
    return ticks(kernel) + ticks(user);
}

// The best of the rounds (by wall time) per repetition of work.
template <typename Work>
Timing timeEach(int repetitions, Work work) {
    std::vector<Timing> rounds;
    for (int round = 0; round < Rounds; ++round) {
        double cpuStart = processorMicroseconds();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repetitions; ++i)
            work();
        std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        rounds.push_back(
            {spent.count() / repetitions, (processorMicroseconds() - cpuStart) / repetitions});
    }
    return *std::min_element(rounds.begin(), rounds.end(),
                             [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
}

void report(const char* name, Timing timing, double unit, const char* unitName) {
    std::printf("%-36s %10.2f %s wall %10.2f %s cpu\n", name, timing.wall / unit, unitName,
                timing.cpu / unit, unitName);
}

}  // namespace

int main() {
    volatile uint8_t* board = openBoard();
    board[RxIndex] = RegMode;
    volatile uint8_t loaded = 0;  // each load's byte is kept
    report("served register load (decoded)",
           timeEach(AccessesPerRound, [&] { loaded = board[RxData]; }), 1, "us");
    report("served register store (decoded)",
           timeEach(AccessesPerRound, [&] { board[RxIndex] = RegMode; }), 1, "us");
    // An instruction the decoder leaves to single-stepping with the trap flag.
    auto steppedLoad = [&] {
        asm volatile("testb $0x10, (%0)" : : "r"(board + RxData) : "memory", "cc");
    };
    report("stepped register load (trap flag)", timeEach(AccessesPerRound / 10, steppedLoad), 1,
           "us");
    // SaveLog's read-out: index 3Bh selected, then 8192 loads of the data byte.
    Timing readOut = timeEach(5, [&] {
        board[RxIndex] = RegCmdLog;
        for (int i = 0; i < LogBytes; ++i)
            loaded = board[RxData];
    });
    report("log read-out, 8192 loads", readOut, 1000, "ms");
    MUnmap(const_cast<uint8_t*>(board));
    Close();
    return 0;
}
