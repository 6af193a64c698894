/*
 * Stands in for the access library and the board: each access is logged in fakeBoard with the
 * console's time, then carried out on plain arrays, and settings there can make configuration
 * accesses fail. boardMem points into the same memory, so direct accesses change it without being
 * logged. fakeBoardInstall has to run before each test, as all of this is shared global state.
 */
#include "tests/board/fake_board.h"

#include <algorithm>
#include <cstring>

#include "board/access_binding.h"
#include "board/board_memory.h"
#include "toolkit/console/backends/headless_console.h"

FakeBoard fakeBoard;

namespace {

int32_t fakeReadB(int32_t offset, int32_t selector) {
    fakeBoard.calls.push_back({'R', offset, 1, 0, selector, headlessNow()});
    const auto at = static_cast<uint32_t>(offset) % fakeBoard.memory.size();
    const int32_t drift = fakeBoard.drifting ? static_cast<int32_t>(headlessNow() / 100) : 0;
    return 0x5A00 + fakeBoard.memory[at] + drift;  // only the low 8 bits count
}

int32_t fakeWriteB(int32_t value, int32_t offset, int32_t selector) {
    fakeBoard.calls.push_back({'W', offset, 1, value, selector, headlessNow()});
    fakeBoard.memory[static_cast<uint32_t>(offset) % fakeBoard.memory.size()] =
        static_cast<uint8_t>(value);
    return 0;
}

int32_t fakeConfig(void* buffer, int32_t length, int32_t offset, int32_t direction) {
    fakeBoard.calls.push_back({'C', offset, length, direction, 0, headlessNow()});
    uint8_t* space = fakeBoard.config.data() + offset;
    if (direction != -1) {
        if (fakeBoard.configWriteRefused) return -1;
        std::memcpy(space, buffer, static_cast<size_t>(length));
        return 0;
    }
    // With 64 bytes readable, a read of 256 at offset 0 copies 64 and returns -1.
    const size_t end = static_cast<size_t>(offset) + static_cast<size_t>(length);
    const size_t reached = std::min(end, fakeBoard.configReadable);
    // Guards the unsigned subtraction when nothing from offset on is readable.
    if (reached > static_cast<size_t>(offset))
        std::memcpy(buffer, space, reached - static_cast<size_t>(offset));
    return reached == end ? 0 : -1;
}

// Returns the full length even if the text was cut to fit; size must be at least 1.
int32_t fakeReason(char* text, int32_t size) {
    const std::string& reason = fakeBoard.reason;
    const size_t copied = std::min(reason.size(), static_cast<size_t>(size) - 1);
    std::memcpy(text, reason.data(), copied);
    text[copied] = '\0';
    return static_cast<int32_t>(reason.size());
}

}  // namespace

void fakeBoardInstall() {
    fakeBoard = FakeBoard{};
    pcieDll = {};
    pcieDll.ReadB = fakeReadB;
    pcieDll.WriteB = fakeWriteB;
    pcieDll.ReadWriteConfigSpace = fakeConfig;
    pcieDll.LastFailureReason = fakeReason;
    boardMem = fakeBoard.memory.data();
}
