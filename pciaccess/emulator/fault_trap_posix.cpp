// The fault trap on Linux x86-64: SIGSEGV for the faults, SIGTRAP after a single step, the
// registers read from and put back into the signal frame.
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <csignal>

#include "pciaccess/emulator/fault_trap.h"
#include "pciaccess/platform/host_system.h"

namespace {

constexpr uint64_t PageFaultTrap = 14;
constexpr uint64_t WriteFaultBit = 2;
constexpr greg_t TrapFlag = 0x100;

// Register numbers as the instruction set has them, to their slots in the signal frame.
constexpr int GregOf[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                            REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};

FaultHandlers installed{};
struct sigaction previousSegv {};
struct sigaction previousTrap {};

RegisterFile registersOf(const ucontext_t& context) {
    RegisterFile registers{};
    for (int number = 0; number < 16; ++number)
        registers.general[number] =
            static_cast<uint64_t>(context.uc_mcontext.gregs[GregOf[number]]);
    registers.instructionPointer = static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RIP]);
    return registers;
}

void putBack(ucontext_t& context, const RegisterFile& registers) {
    for (int number = 0; number < 16; ++number)
        context.uc_mcontext.gregs[GregOf[number]] = static_cast<greg_t>(registers.general[number]);
    context.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(registers.instructionPointer);
}

// The page-fault error code tells a write (read-modify-write included) from a read.
bool faultWasWrite(const ucontext_t& context) {
    const greg_t* gregs = context.uc_mcontext.gregs;
    return static_cast<uint64_t>(gregs[REG_TRAPNO]) == PageFaultTrap &&
           (static_cast<uint64_t>(gregs[REG_ERR]) & WriteFaultBit) != 0;
}

// Hands a signal that is not ours to whoever had it before, or lets it end the process.
void passOn(const struct sigaction& previous, int signal, siginfo_t* info, void* context) {
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        // Blocked while this handler runs, so it is delivered, with its default action, as
        // soon as the handler returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        raise(signal);
    }
}

void onSegv(int signal, siginfo_t* info, void* context) {
    auto& ucontext = *static_cast<ucontext_t*>(context);
    MemoryFault fault{reinterpret_cast<uintptr_t>(info->si_addr), faultWasWrite(ucontext),
                      registersOf(ucontext), false};
    if (!installed.fault || !installed.fault(fault))
        return passOn(previousSegv, signal, info, context);
    putBack(ucontext, fault.registers);
    if (fault.singleStep) ucontext.uc_mcontext.gregs[REG_EFL] |= TrapFlag;
}

void onTrap(int signal, siginfo_t* info, void* context) {
    if (!installed.stepped || !installed.stepped())
        return passOn(previousTrap, signal, info, context);
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL] &= ~TrapFlag;
}

bool install(int signal, void (*handler)(int, siginfo_t*, void*), struct sigaction& previous) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return sigaction(signal, &action, &previous) == 0;
}

void restore(int signal, void (*handler)(int, siginfo_t*, void*),
             const struct sigaction& previous) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    // A handler installed after ours stays; ours then only passes faults on.
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == handler)
        sigaction(signal, &previous, nullptr);
}

}  // namespace

bool faultTrapInstall(const FaultHandlers& handlers, std::string& reason) {
    installed = handlers;
    if (install(SIGSEGV, onSegv, previousSegv) && install(SIGTRAP, onTrap, previousTrap))
        return true;
    reason = "cannot install the fault handlers: " + lastSystemError();
    faultTrapRemove();
    return false;
}

void faultTrapRemove() {
    installed = {};
    restore(SIGSEGV, onSegv, previousSegv);
    restore(SIGTRAP, onTrap, previousTrap);
}

bool setPageAccess(uint8_t* begin, size_t bytes, PageAccess access) {
    int protection = access == PageAccess::None   ? PROT_NONE
                     : access == PageAccess::Read ? PROT_READ
                                                  : PROT_READ | PROT_WRITE;
    return mprotect(begin, bytes, protection) == 0;
}

size_t pageBytes() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
