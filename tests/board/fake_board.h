#pragma once
// A board behind the access library's entry-point table, for tests of the board routines:
// board memory and configuration space are plain arrays, and every library call is recorded.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct FakeCall {
    char entry;  // 'R' ReadB, 'W' WriteB, 'C' ReadWriteConfigSpace
    int32_t offset;
    int32_t length;     // configuration-space transfers; 1 for ReadB and WriteB
    int32_t direction;  // configuration space: -1 read, 0 write; WriteB: the value written
    int32_t selector;
    int64_t atMs;  // the headless console's clock at the call
};

struct FakeBoard {
    std::array<uint8_t, 0x2000> memory{};
    std::array<uint8_t, 256> config{};
    std::vector<FakeCall> calls;
    // When set, a ReadB adds the clock's tenths of a second to the byte, as a board whose
    // memory changes over time.
    bool drifting = false;
    // How much of configuration space a read may reach, as the kernel gives an ordinary user
    // only its first 64 bytes: a read beyond it moves what it can, fails, and the library
    // says why (reason).
    size_t configReadable = 256;
    // When set, a configuration-space write moves nothing and fails, as the library refuses
    // a write beyond byte 64 to an ordinary user.
    bool configWriteRefused = false;
    std::string reason;
};

extern FakeBoard fakeBoard;

// Clears the fake board and points the entry-point table (and boardMem) at it.
void fakeBoardInstall();
