/*
 * Serves loads and stores on protected memory pages through callbacks, by catching the faults they
 * raise. Starting records the pages, installs the signal handlers and removes all access to the
 * range. A fault there goes to onSegv, which completes a decoded byte access in the signal
 * context; for any other instruction it opens the page and single-steps, and onTrap then hands
 * over written bytes and closes the page again. The handlers share the list of opened bytes, which
 * is empty except during a step.
 */
#include "pciaccess/fault_server.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>

#include "pciaccess/access_log.h"
#include "pciaccess/instruction_decoder.h"

namespace {

// Bytes opened for the instruction being stepped: one, or a few when it reaches further
// served bytes while it runs.
constexpr int MaxOpened = 4;

struct OpenedByte {
    size_t offset;
    bool written;
};

ServedPages served{};
size_t pageBytes = 4096;
// Read inside the signal handlers, hence volatile sig_atomic_t.
volatile std::sig_atomic_t serving = 0;
struct sigaction previousSegv {};
struct sigaction previousTrap {};
OpenedByte opened[MaxOpened];
int openedCount = 0;

bool inServedPages(uintptr_t address) {
    auto start = reinterpret_cast<uintptr_t>(served.memory);
    return serving && address >= start + served.begin && address < start + served.end;
}

// Rounds down to the page start: with 4096-byte pages, offset 5000 gives memory + 4096. mprotect
// needs an aligned address, so served.memory must itself start on a page boundary.
uint8_t* pageOf(size_t offset) {
    return served.memory + offset / pageBytes * pageBytes;
}

// Hands a signal that is not ours to whoever had it before, or lets it end the process.
void passOn(const struct sigaction& previous, int signal, siginfo_t* info, void* context) {
    // The flag tells which of the two handler fields is valid.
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

// The page becomes writable first so that the loaded byte can be placed in it. For a pure read it
// then drops to read-only, so a later write by the same instruction faults again and is recorded
// as written.
void openForStep(size_t offset, bool reads, bool writes) {
    uint8_t* page = pageOf(offset);
    mprotect(page, pageBytes, PROT_READ | PROT_WRITE);
    if (reads) served.memory[offset] = served.load(offset);
    if (!writes) mprotect(page, pageBytes, PROT_READ);
    if (openedCount < MaxOpened) opened[openedCount++] = {offset, writes};
}

void onTrap(int signal, siginfo_t* info, void* context) {
    // With no step pending, the trap belongs to someone else, such as a breakpoint.
    if (openedCount == 0) return passOn(previousTrap, signal, info, context);
    auto& ucontext = *static_cast<ucontext_t*>(context);
    setSingleStep(ucontext, false);
    // Written bytes are collected before the pages close, since reading them afterwards would
    // fault.
    for (int i = 0; i < openedCount; ++i)
        if (opened[i].written) served.store(opened[i].offset, served.memory[opened[i].offset]);
    for (int i = 0; i < openedCount; ++i)
        mprotect(pageOf(opened[i].offset), pageBytes, PROT_NONE);
    openedCount = 0;
}

void onSegv(int signal, siginfo_t* info, void* context) {
    auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (!inServedPages(address)) return passOn(previousSegv, signal, info, context);
    auto& ucontext = *static_cast<ucontext_t*>(context);
    size_t offset = address - reinterpret_cast<uintptr_t>(served.memory);
    bool write = faultWasWrite(ucontext);
    if (openedCount > 0) return openForStep(offset, !write, write);  // the stepped one again
    ByteAccess access{};
    if (decodeByteAccess(ucontext, access) && access.address == address) {
        if (access.store) {
            served.store(offset, storedValue(ucontext, access));
            completeStore(ucontext, access);
        } else {
            completeLoad(ucontext, access, served.load(offset));
        }
        return;
    }
    // A read-modify-write such as an add to memory faults as a write, yet needs the current byte
    // in place first; a plain store opens the page without calling load.
    openForStep(offset, !write || instructionReadsFirst(ucontext), write);
    setSingleStep(ucontext, true);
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

bool faultServerStart(const ServedPages& pages, std::string& reason) {
    if (serving) {
        reason = "pages are already being served";
        return false;
    }
    served = pages;
    pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    openedCount = 0;
    if (!install(SIGSEGV, onSegv, previousSegv) || !install(SIGTRAP, onTrap, previousTrap)) {
        reason = "cannot install the fault handlers: " + systemError(errno);
        faultServerStop();
        return false;
    }
    if (mprotect(served.memory + served.begin, served.end - served.begin, PROT_NONE) != 0) {
        reason = "cannot protect the register pages: " + systemError(errno);
        faultServerStop();
        return false;
    }
    serving = 1;
    return true;
}

// Access returns before the handlers go, so that a later touch of the pages does not raise an
// unserved fault.
void faultServerStop() {
    if (serving)
        mprotect(served.memory + served.begin, served.end - served.begin, PROT_READ | PROT_WRITE);
    serving = 0;
    restore(SIGSEGV, onSegv, previousSegv);
    restore(SIGTRAP, onTrap, previousTrap);
}
