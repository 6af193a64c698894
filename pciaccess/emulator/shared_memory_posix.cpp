/*
 * Backs the board with an in-memory file, so that each mapping shows the same bytes;
 * sharedMemoryCreate sets the descriptor and size that the other calls use.
 */
#include "pciaccess/emulator/shared_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include "pciaccess/platform/host_system.h"

namespace {

int memoryFd = -1;
size_t blockBytes = 0;
uint8_t* own = nullptr;

}  // namespace

uint8_t* sharedMemoryCreate(size_t bytes, std::string& reason) {
    blockBytes = bytes;
    memoryFd = memfd_create("emulated-board", MFD_CLOEXEC);
    // A new memfd is empty; ftruncate gives it its length, filled with zeros.
    if (memoryFd < 0 || ftruncate(memoryFd, static_cast<off_t>(bytes)) != 0) {
        reason = "cannot create the board memory: " + lastSystemError();
        return nullptr;
    }
    own = sharedMemoryMapView(reason);
    return own;
}

uint8_t* sharedMemoryMapView(std::string& reason) {
    // MAP_SHARED makes a store through one view visible in the others; a private mapping would
    // copy the page instead.
    void* view = mmap(nullptr, blockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, memoryFd, 0);
    if (view != MAP_FAILED) return static_cast<uint8_t*>(view);
    reason = "cannot map the board memory: " + lastSystemError();
    return nullptr;
}

void sharedMemoryUnmapView(uint8_t* view) {
    munmap(view, blockBytes);
}

void sharedMemoryRelease() {
    if (own) munmap(own, blockBytes);
    if (memoryFd >= 0) close(memoryFd);
    own = nullptr;
    memoryFd = -1;
}
