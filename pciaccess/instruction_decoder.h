#pragma once
// The processor's half of serving faults on the board's register pages: reading the faulting
// instruction out of the signal context, and completing it there. Only the few forms a
// compiler emits for a volatile byte load or store are decoded; the fault server single-steps
// every other instruction. One implementation per processor (x86-64 now).
#include <ucontext.h>

#include <cstdint>

struct ByteAccess {
    uintptr_t address;  // the byte the instruction loads or stores
    bool store;
    uint8_t length;     // of the instruction, in bytes
    uint8_t form;       // how a loaded byte reaches its register (the decoder's own numbering)
    uint8_t reg;        // the register loaded or stored (the decoder's own numbering)
    uint8_t immediate;  // the byte a store of an immediate writes
};

// True when the instruction at the context's program counter is a decoded byte load or store.
bool decodeByteAccess(const ucontext_t& context, ByteAccess& access);
// Puts a loaded byte into its register and moves the program counter past the instruction.
void completeLoad(ucontext_t& context, const ByteAccess& access, uint8_t value);
// The byte a decoded store writes.
uint8_t storedValue(const ucontext_t& context, const ByteAccess& access);
// Moves the program counter past a decoded store.
void completeStore(ucontext_t& context, const ByteAccess& access);

// Whether the fault was raised by a write (read-modify-write instructions included).
bool faultWasWrite(const ucontext_t& context);
// Whether an instruction that faulted on a write also reads the byte first (or, add ... to
// memory); an unknown instruction counts as a plain store.
bool instructionReadsFirst(const ucontext_t& context);
// Sets or clears single-stepping for the return from the handler.
void setSingleStep(ucontext_t& context, bool on);
