#pragma once
// Serves the loads and stores of a range of pages kept inaccessible, so that plain memory
// accesses reach a device model: each access faults, the fault trap (fault_trap.h: a SIGSEGV
// handler on Linux, a vectored exception handler on Windows) hands the fault here, it is
// performed on the model and the program goes on after the instruction as if memory had
// answered.
//
// A decoded byte load or store (instruction_decoder.h) is performed directly. Any other
// instruction is single-stepped with the trap flag: the faulting byte is filled from the model
// first when the instruction reads it (exactly once, also for a read-modify-write such as
// `or byte [mem], imm`), the page is opened for that one instruction, and when it faulted on a
// write the byte it left there goes to the model afterwards. The trap flag does not survive
// under Valgrind and gdb takes SIGTRAP for itself; decoded accesses work in both.
//
// Faults anywhere else go to the handler that was installed before (AddressSanitizer's, for
// one), or end the process as an unhandled fault would: real crashes still crash. The model
// callbacks run inside the signal or exception handler and must be async-signal-safe. One
// thread only.
#include <cstddef>
#include <cstdint>
#include <string>

struct ServedPages {
    uint8_t* memory;  // the mapping the program accesses
    size_t begin;     // the served pages: memory + begin up to memory + end, page-aligned
    size_t end;
    uint8_t (*load)(size_t offset);  // offsets count from memory
    void (*store)(size_t offset, uint8_t value);
};

// Makes the pages inaccessible and installs the handlers; false with the reason on failure.
bool faultServerStart(const ServedPages& pages, std::string& reason);
// Opens the pages again and puts back the handlers found at the start.
void faultServerStop();
