#pragma once
// The processor's half of serving faults on the board's register pages: reading the faulting
// instruction from the interrupted program's registers, and completing it there. Only the few
// forms a compiler emits for a volatile byte load or store are decoded; the fault server
// single-steps every other instruction. One implementation per processor family (x86 now, in
// its 64-bit and 32-bit modes). The registers come as a copy out of whatever context the platform's
// fault trap holds (a signal frame, an exception record), so the decoder knows none of them.
#include <cstdint>

// The mode the interrupted code runs in: 64-bit code, or 32-bit code (a 32-bit Windows
// program), which has no REX prefixes, eight registers and 32-bit addresses.
enum class CodeMode : uint8_t { Bits64, Bits32 };

// The interrupted program's registers as the instruction set numbers them: rax, rcx, rdx,
// rbx, rsp, rbp, rsi, rdi, then r8 to r15 (in 32-bit code eax to edi, zero-extended, and no
// more); the address of the instruction (rip or eip); the mode of the code.
struct RegisterFile {
    uint64_t general[16];
    uint64_t instructionPointer;
    CodeMode mode;
};

struct ByteAccess {
    uintptr_t address;  // the byte the instruction loads or stores
    bool store;
    uint8_t length;     // of the instruction, in bytes
    uint8_t form;       // how a loaded byte reaches its register (the decoder's own numbering)
    uint8_t reg;        // the register loaded or stored (the decoder's own numbering)
    uint8_t immediate;  // the byte a store of an immediate writes
};

// True when the instruction at the instruction pointer is a decoded byte load or store.
bool decodeByteAccess(const RegisterFile& registers, ByteAccess& access);
// Puts a loaded byte into its register and moves the instruction pointer past the instruction.
void completeLoad(RegisterFile& registers, const ByteAccess& access, uint8_t value);
// The byte a decoded store writes.
uint8_t storedValue(const RegisterFile& registers, const ByteAccess& access);
// Moves the instruction pointer past a decoded store.
void completeStore(RegisterFile& registers, const ByteAccess& access);

// Whether an instruction that faulted on a write also reads the byte first (or, add ... to
// memory); an unknown instruction counts as a plain store.
bool instructionReadsFirst(const RegisterFile& registers);
