// The fault trap on Windows (x86-64 and 32-bit x86): a vectored exception handler, called
// before any other handler of the process, takes the access violations on the served pages
// and the single steps after them; the registers are read from and put back into the
// exception's context, whose fields differ between the two processors.
#include <windows.h>

#include <type_traits>

#include "pciaccess/emulator/fault_trap.h"
#include "pciaccess/platform/host_system.h"

namespace {

// Bit 8 of EFLAGS: while it is set, the processor raises a single-step exception after an
// instruction completes.
constexpr DWORD TrapFlag = 0x100;
constexpr ULONG_PTR WriteViolation = 1;  // ExceptionInformation[0]: 0 read, 1 write, 8 execute

// Register numbers as the instruction set has them, to their fields in the context.
#ifdef _WIN64
constexpr CodeMode Mode = CodeMode::Bits64;
// Pointers to members let the same loops copy either processor's registers; the position in the
// table is the register number the decoder uses, so the order must stay.
constexpr DWORD64 CONTEXT::*ContextRegister[] = {
    &CONTEXT::Rax, &CONTEXT::Rcx, &CONTEXT::Rdx, &CONTEXT::Rbx, &CONTEXT::Rsp, &CONTEXT::Rbp,
    &CONTEXT::Rsi, &CONTEXT::Rdi, &CONTEXT::R8,  &CONTEXT::R9,  &CONTEXT::R10, &CONTEXT::R11,
    &CONTEXT::R12, &CONTEXT::R13, &CONTEXT::R14, &CONTEXT::R15};
constexpr auto InstructionPointer = &CONTEXT::Rip;
#else
constexpr CodeMode Mode = CodeMode::Bits32;
constexpr DWORD CONTEXT::*ContextRegister[] = {&CONTEXT::Eax, &CONTEXT::Ecx, &CONTEXT::Edx,
                                               &CONTEXT::Ebx, &CONTEXT::Esp, &CONTEXT::Ebp,
                                               &CONTEXT::Esi, &CONTEXT::Edi};
constexpr auto InstructionPointer = &CONTEXT::Eip;
#endif
// 16 in 64-bit code and 8 in 32-bit code, where general[8] to general[15] keep the zeros
// registersOf starts with.
constexpr int RegisterCount = sizeof ContextRegister / sizeof ContextRegister[0];
using ContextValue = std::remove_reference_t<decltype(CONTEXT{}.*InstructionPointer)>;

FaultHandlers installed{};
void* registration = nullptr;

RegisterFile registersOf(const CONTEXT& context) {
    RegisterFile registers{};
    for (int number = 0; number < RegisterCount; ++number)
        registers.general[number] = context.*ContextRegister[number];
    registers.instructionPointer = context.*InstructionPointer;
    registers.mode = Mode;
    return registers;
}

// Writes back the general registers and the instruction pointer only; the flags stay as they were,
// and onException changes the trap flag itself.
void putBack(CONTEXT& context, const RegisterFile& registers) {
    for (int number = 0; number < RegisterCount; ++number)
        context.*ContextRegister[number] = static_cast<ContextValue>(registers.general[number]);
    context.*InstructionPointer = static_cast<ContextValue>(registers.instructionPointer);
}

// Works on a copy of the registers, so a fault the server declines goes on to the next handler
// with its context untouched. Continuing execution makes Windows reload the context, which is how
// a loaded byte and the moved instruction pointer reach the program.
LONG CALLBACK onException(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    CONTEXT& context = *pointers->ContextRecord;
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2 &&
        installed.fault) {
        MemoryFault fault{record.ExceptionInformation[1],
                          record.ExceptionInformation[0] == WriteViolation, registersOf(context),
                          false};
        if (!installed.fault(fault)) return EXCEPTION_CONTINUE_SEARCH;
        putBack(context, fault.registers);
        // For a stepped instruction the pointer has not moved, so the same instruction starts
        // again, now with its page open, and traps once it is done.
        if (fault.singleStep) context.EFlags |= TrapFlag;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && installed.stepped && installed.stepped()) {
        context.EFlags &= ~TrapFlag;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool faultTrapInstall(const FaultHandlers& handlers, std::string& reason) {
    // Set before the registration, because onException can be called as soon as it is registered.
    // The 1 below puts it at the front of the vectored handlers.
    installed = handlers;
    registration = AddVectoredExceptionHandler(1, onException);
    if (registration) return true;
    reason = "cannot install the fault handler: " + lastSystemError();
    installed = {};
    return false;
}

// Emptying the handlers first makes onException pass everything on. The null check and the reset
// allow a call when nothing is registered, as after a failed install or a second removal.
void faultTrapRemove() {
    installed = {};
    if (registration) RemoveVectoredExceptionHandler(registration);
    registration = nullptr;
}

bool setPageAccess(uint8_t* begin, size_t bytes, PageAccess access) {
    DWORD protection = access == PageAccess::None   ? PAGE_NOACCESS
                       : access == PageAccess::Read ? PAGE_READONLY
                                                    : PAGE_READWRITE;
    // VirtualProtect fails without a place to store the old protection, even though it is not used
    // here.
    DWORD previous = 0;
    return VirtualProtect(begin, bytes, protection, &previous) != 0;
}

size_t pageBytes() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize;
}
