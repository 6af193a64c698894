#pragma once
// Volatile byte accesses as the compiler writes them, built twice: at -O0 (compiled_o0) and
// at -O2 (compiled_o2), so the fault server meets the instructions of both.
#include <cstdint>

#define DECLARE_COMPILED_ACCESSES(space)                                                 \
    namespace space {                                                                    \
    uint8_t loadByte(volatile uint8_t* at);                                              \
    int loadSigned(volatile int8_t* at);                                                 \
    uint8_t loadIndexed(volatile uint8_t* base, long index);                             \
    void storeByte(volatile uint8_t* at, uint8_t value);                                 \
    void storeIndexed(volatile uint8_t* base, long index, uint8_t value);                \
    void storeConstant(volatile uint8_t* at);                                            \
    /* index then data, as the tool drives a register window */                          \
    uint8_t selectAndRead(volatile uint8_t* data, volatile uint8_t* index, uint8_t reg); \
    }

DECLARE_COMPILED_ACCESSES(compiled_o0)
DECLARE_COMPILED_ACCESSES(compiled_o2)
