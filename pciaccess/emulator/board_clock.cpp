#include "pciaccess/emulator/board_clock.h"

#include <chrono>

uint64_t boardClockNs() {
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count());
}
