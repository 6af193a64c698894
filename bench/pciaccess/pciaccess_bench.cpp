// What the tool pays for the emulated board: every access to the register window is a page
// fault served by the library's signal handler.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>

#include "pciaccess/emulator/rx_logger.h"
#include "pciaccess/pci_access.h"

namespace {

constexpr int32_t RxData = 0x1B350;
constexpr int32_t RxIndex = 0x1B351;
constexpr int LogBytes = static_cast<int>(RxRingSize);

// The emulated board as the tool opens it, listening to the default generator line.
volatile uint8_t* board() {
    static volatile uint8_t* memory = [] {
        setenv("PCIACCESS_BACKEND", "emulator", 1);
        void* address = nullptr;
        if (InitPCIAccess(0x1172, 0x5680, 0) != 0 || Mmap(&address, 0, 0) != 0) abort();
        return static_cast<volatile uint8_t*>(address);
    }();
    return memory;
}

void BM_ServedRegisterLoad(benchmark::State& state) {
    volatile uint8_t* memory = board();
    memory[RxIndex] = RegMode;
    for (auto _ : state) {
        uint8_t mode = memory[RxData];  // one load: DoNotOptimize on the byte would store too
        benchmark::DoNotOptimize(mode);
    }
}
BENCHMARK(BM_ServedRegisterLoad);

void BM_ServedRegisterStore(benchmark::State& state) {
    volatile uint8_t* memory = board();
    for (auto _ : state)
        memory[RxIndex] = RegMode;
}
BENCHMARK(BM_ServedRegisterStore);

// An instruction the decoder leaves to single-stepping with the trap flag.
void BM_SteppedRegisterLoad(benchmark::State& state) {
    volatile uint8_t* memory = board();
    memory[RxIndex] = RegMode;
    for (auto _ : state)
        asm volatile("testb $0x10, (%0)" : : "r"(memory + RxData) : "memory", "cc");
}
BENCHMARK(BM_SteppedRegisterLoad);

// SaveLog's read-out: index 3Bh selected, then 8192 loads of the data byte.
void BM_LogReadOut8192(benchmark::State& state) {
    volatile uint8_t* memory = board();
    for (auto _ : state) {
        memory[RxIndex] = RegCmdLog;
        for (int i = 0; i < LogBytes; ++i) {
            uint8_t logByte = memory[RxData];
            benchmark::DoNotOptimize(logByte);
        }
    }
    state.SetItemsProcessed(state.iterations() * LogBytes);
}
BENCHMARK(BM_LogReadOut8192)->Unit(benchmark::kMillisecond);

}  // namespace
