// The fault trap on Windows x86-64: a vectored exception handler, called before any other
// handler of the process, takes the access violations on the served pages and the single
// steps after them; the registers are read from and put back into the exception's context.
#include <windows.h>

#include "pciaccess/fault_trap.h"
#include "pciaccess/host_system.h"

namespace {

constexpr DWORD TrapFlag = 0x100;
constexpr ULONG_PTR WriteViolation = 1;  // ExceptionInformation[0]: 0 read, 1 write, 8 execute

// Register numbers as the instruction set has them, to their fields in the context.
constexpr DWORD64 CONTEXT::*ContextRegister[16] = {
    &CONTEXT::Rax, &CONTEXT::Rcx, &CONTEXT::Rdx, &CONTEXT::Rbx, &CONTEXT::Rsp, &CONTEXT::Rbp,
    &CONTEXT::Rsi, &CONTEXT::Rdi, &CONTEXT::R8,  &CONTEXT::R9,  &CONTEXT::R10, &CONTEXT::R11,
    &CONTEXT::R12, &CONTEXT::R13, &CONTEXT::R14, &CONTEXT::R15};

FaultHandlers installed{};
void* registration = nullptr;

RegisterFile registersOf(const CONTEXT& context) {
    RegisterFile registers{};
    for (int number = 0; number < 16; ++number)
        registers.general[number] = context.*ContextRegister[number];
    registers.instructionPointer = context.Rip;
    return registers;
}

void putBack(CONTEXT& context, const RegisterFile& registers) {
    for (int number = 0; number < 16; ++number)
        context.*ContextRegister[number] = registers.general[number];
    context.Rip = registers.instructionPointer;
}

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
    installed = handlers;
    registration = AddVectoredExceptionHandler(1, onException);
    if (registration) return true;
    reason = "cannot install the fault handler: " + lastSystemError();
    installed = {};
    return false;
}

void faultTrapRemove() {
    installed = {};
    if (registration) RemoveVectoredExceptionHandler(registration);
    registration = nullptr;
}

bool setPageAccess(uint8_t* begin, size_t bytes, PageAccess access) {
    DWORD protection = access == PageAccess::None   ? PAGE_NOACCESS
                       : access == PageAccess::Read ? PAGE_READONLY
                                                    : PAGE_READWRITE;
    DWORD previous = 0;
    return VirtualProtect(begin, bytes, protection, &previous) != 0;
}

size_t pageBytes() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize;
}
