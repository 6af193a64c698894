/*
 * Turns page faults on a range of closed pages into calls of a device model's load and store. A
 * decoded byte access is carried out on the model and the registers are moved past the
 * instruction. For anything else onFault opens the page and lets the instruction run once for
 * real; onStepped then hands the written bytes to the model and closes the pages again. The opened
 * list links the two handlers: entries in it mean a step is under way, and onStepped empties it.
 */
#include "pciaccess/emulator/fault_server.h"

#include <csignal>

#include "pciaccess/emulator/fault_trap.h"
#include "pciaccess/platform/host_system.h"

namespace {

// Bytes opened for the instruction being stepped: one, or a few when it reaches further
// served bytes while it runs.
constexpr int MaxOpened = 4;

struct OpenedByte {
    size_t offset;
    bool written;
};

ServedPages served{};
size_t servedPageBytes = 4096;
volatile std::sig_atomic_t serving = 0;
OpenedByte opened[MaxOpened];
int openedCount = 0;

bool inServedPages(uintptr_t address) {
    auto start = reinterpret_cast<uintptr_t>(served.memory);
    return serving && address >= start + served.begin && address < start + served.end;
}

uint8_t* pageOf(size_t offset) {
    return served.memory + offset / servedPageBytes * servedPageBytes;
}

void openForStep(size_t offset, bool reads, bool writes) {
    uint8_t* page = pageOf(offset);
    setPageAccess(page, servedPageBytes, PageAccess::ReadWrite);
    if (reads) served.memory[offset] = served.load(offset);
    // With the page left read-only, a later write by the same instruction, such as a copy within
    // one page, faults again and is recorded as written.
    if (!writes) setPageAccess(page, servedPageBytes, PageAccess::Read);
    if (openedCount < MaxOpened) opened[openedCount++] = {offset, writes};
}

bool onStepped() {
    if (openedCount == 0) return false;
    for (int i = 0; i < openedCount; ++i)
        if (opened[i].written) served.store(opened[i].offset, served.memory[opened[i].offset]);
    // Closed in a loop of its own: two opened bytes may share a page, and the loop above must
    // still read the second.
    for (int i = 0; i < openedCount; ++i)
        setPageAccess(pageOf(opened[i].offset), servedPageBytes, PageAccess::None);
    openedCount = 0;
    return true;
}

bool onFault(MemoryFault& fault) {
    // Code run from the served pages themselves cannot be decoded there: a plain crash.
    if (!inServedPages(fault.address) || inServedPages(fault.registers.instructionPointer))
        return false;
    size_t offset = fault.address - reinterpret_cast<uintptr_t>(served.memory);
    // The trap flag set for the first fault is still in the saved flags, so singleStep need not be
    // set again.
    if (openedCount > 0) {  // the stepped instruction reaches another served byte
        openForStep(offset, !fault.write, fault.write);
        return true;
    }
    ByteAccess access{};
    if (decodeByteAccess(fault.registers, access) && access.address == fault.address) {
        if (access.store) {
            served.store(offset, storedValue(fault.registers, access));
            completeStore(fault.registers, access);
        } else {
            completeLoad(fault.registers, access, served.load(offset));
        }
        return true;
    }
    openForStep(offset, !fault.write || instructionReadsFirst(fault.registers), fault.write);
    fault.singleStep = true;
    return true;
}

}  // namespace

bool faultServerStart(const ServedPages& pages, std::string& reason) {
    if (serving) {
        reason = "pages are already being served";
        return false;
    }
    served = pages;
    servedPageBytes = pageBytes();
    openedCount = 0;
    if (!faultTrapInstall({onFault, onStepped}, reason)) return false;
    if (!setPageAccess(served.memory + served.begin, served.end - served.begin, PageAccess::None)) {
        reason = "cannot protect the register pages: " + lastSystemError();
        faultTrapRemove();
        return false;
    }
    serving = 1;
    return true;
}

void faultServerStop() {
    if (serving)
        setPageAccess(served.memory + served.begin, served.end - served.begin,
                      PageAccess::ReadWrite);
    serving = 0;
    faultTrapRemove();
}
