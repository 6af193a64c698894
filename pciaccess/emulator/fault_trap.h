#pragma once
// The platform's half of serving faults on the board's register pages: keeping pages
// inaccessible, catching the faults on them and single-stepping one instruction with the
// processor's trap flag. POSIX systems catch SIGSEGV and SIGTRAP (fault_trap_posix.cpp),
// Windows takes EXCEPTION_ACCESS_VIOLATION and EXCEPTION_SINGLE_STEP in a vectored exception
// handler (fault_trap_windows.cpp). What a fault means is the fault server's business.
//
// The handlers run inside the signal or exception handler: no allocation, no stdio. One
// thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pciaccess/emulator/instruction_decoder.h"

// One memory fault, as the trap hands it to the fault server.
struct MemoryFault {
    uintptr_t address;       // the byte the access reached
    bool write;              // raised by a write (read-modify-write instructions included)
    RegisterFile registers;  // put back into the program when the fault is handled
    bool singleStep;         // set by the server: the instruction runs once, then `stepped`
};

struct FaultHandlers {
    // Whether the fault was the server's; any other goes to the handler installed before (or
    // ends the process as an unhandled fault would).
    bool (*fault)(MemoryFault& fault);
    // After an instruction ran with the trap flag: whether that step was the server's.
    bool (*stepped)();
};

// Installs the handlers; false with the reason on failure.
bool faultTrapInstall(const FaultHandlers& handlers, std::string& reason);
// Takes the handlers away again. On POSIX systems the signal handlers found at the start are
// put back, unless someone installed theirs after ours: ours then stays and passes every
// fault on.
void faultTrapRemove();

enum class PageAccess { None, Read, ReadWrite };
// Changes the access of whole pages (begin page-aligned); false on failure (lastSystemError()
// has the reason).
bool setPageAccess(uint8_t* begin, size_t bytes, PageAccess access);
size_t pageBytes();
