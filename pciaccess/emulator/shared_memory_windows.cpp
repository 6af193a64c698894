/*
 * Backs the board with a section object, so that each mapped view shows the same bytes;
 * sharedMemoryCreate comes first, as it sets the handle and size that mapping needs.
 */
#include <windows.h>

#include "pciaccess/emulator/shared_memory.h"
#include "pciaccess/platform/host_system.h"

namespace {

HANDLE section = nullptr;
size_t blockBytes = 0;
uint8_t* own = nullptr;

}  // namespace

uint8_t* sharedMemoryCreate(size_t bytes, std::string& reason) {
    blockBytes = bytes;
    auto size = static_cast<uint64_t>(bytes);
    // INVALID_HANDLE_VALUE asks for memory backed by the paging file, which starts zeroed. The
    // size goes in as two 32-bit halves: 4 GiB is 1 and 0.
    section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                 static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
    if (!section) {
        reason = "cannot create the board memory: " + lastSystemError();
        return nullptr;
    }
    own = sharedMemoryMapView(reason);
    return own;
}

uint8_t* sharedMemoryMapView(std::string& reason) {
    void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, blockBytes);
    if (!view) reason = "cannot map the board memory: " + lastSystemError();
    return static_cast<uint8_t*>(view);
}

void sharedMemoryUnmapView(uint8_t* view) {
    UnmapViewOfFile(view);
}

// Only the emulator's own view is unmapped here; the others go through sharedMemoryUnmapView.
void sharedMemoryRelease() {
    if (own) UnmapViewOfFile(own);
    if (section) CloseHandle(section);
    own = nullptr;
    section = nullptr;
}
