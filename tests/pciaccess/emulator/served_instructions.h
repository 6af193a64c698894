#pragma once
// Byte loads and stores on the served page written out in assembly, so that the encoding is
// certain: one table in 64-bit code (served_instructions_x86_64.cpp), one in 32-bit code
// (served_instructions_x86.cpp). The build takes the table of the code it makes; the fault
// server's tests run it.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>

#include "tests/pciaccess/emulator/fault_server_fixture.h"

struct LoadCase {
    const char* name;
    uint64_t (*run)(uint8_t* page);
    uint64_t expected;  // the whole destination register afterwards
    size_t offset = SignedOffset;
};

struct StoreCase {
    const char* name;
    void (*run)(uint8_t* page);
    size_t offset;
    uint8_t value;
};

inline void PrintTo(const LoadCase& load, std::ostream* out) {
    *out << load.name;
}

inline void PrintTo(const StoreCase& store, std::ostream* out) {
    *out << store.name;
}

std::span<const LoadCase> servedLoads();
std::span<const StoreCase> servedStores();
