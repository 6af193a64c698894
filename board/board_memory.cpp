/*
 * Reads and writes single board bytes through volatile pointers, valid only while boardMem is
 * mapped.
 */
#include "board/board_memory.h"

uint8_t* boardMem = nullptr;

uint8_t BoardLoad8(uint32_t offset) {
    return *static_cast<volatile uint8_t*>(boardMem + offset);
}

void BoardStore8(uint32_t offset, uint8_t value) {
    *static_cast<volatile uint8_t*>(boardMem + offset) = value;
}
