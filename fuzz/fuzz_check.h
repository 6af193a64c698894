#pragma once
// What every fuzz target shares: the entry point libFuzzer calls, and the check that stops
// the run when a property of the code under test does not hold (libFuzzer then keeps the
// input that broke it).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

inline void fuzzCheck(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}
