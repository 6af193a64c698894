#pragma once
// The one way the tool touches board memory: single 8-bit loads and stores, each performed
// exactly once and in program order (the board's registers react to every access).
#include <cstdint>

// Base of the mapped board memory; null until the board is mapped.
extern uint8_t* boardMem;

uint8_t BoardLoad8(uint32_t offset);
void BoardStore8(uint32_t offset, uint8_t value);
