// Built once per optimisation level; COMPILED_ACCESSES names the namespace.
#include "tests/pciaccess/emulator/compiled_accesses.h"

namespace COMPILED_ACCESSES {

uint8_t loadByte(volatile uint8_t* at) {
    return *at;
}

// The return widens the byte with its sign, so 0x80 comes back as -128, where loadByte gives 128.
int loadSigned(volatile int8_t* at) {
    return *at;
}

uint8_t loadIndexed(volatile uint8_t* base, long index) {
    return base[index];
}

void storeByte(volatile uint8_t* at, uint8_t value) {
    *at = value;
}

void storeIndexed(volatile uint8_t* base, long index, uint8_t value) {
    base[index] = value;
}

void storeConstant(volatile uint8_t* at) {
    *at = 0xA5;
}

// Both accesses are volatile, so the compiler must keep the store to index ahead of the load from
// data.
uint8_t selectAndRead(volatile uint8_t* data, volatile uint8_t* index, uint8_t reg) {
    *index = reg;
    return *data;
}

}  // namespace COMPILED_ACCESSES
