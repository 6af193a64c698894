// A stand-in for the board access library that writes down every call its program makes, in
// order, one line each to the file STUB_ACCESS_CALLS names: the entry point's name and whether
// the board's lock (the file STUB_ACCESS_LOCK names) was held at that moment. Its board never
// opens: every entry point fails.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "pciaccess/pci_access.h"

namespace {

// flock() locks of two open files conflict within one process too, so this sees the lock of
// the program that loaded the library.
bool lockHeld() {
    const char* path = std::getenv("STUB_ACCESS_LOCK");
    int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

int32_t record(const char* entryPoint) {
    const char* path = std::getenv("STUB_ACCESS_CALLS");
    int fd = path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
    if (fd >= 0) {
        const std::string line =
            std::string(entryPoint) + (lockHeld() ? " (lock held)\n" : " (lock free)\n");
        const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
        close(fd);
        if (!written) std::abort();
    }
    return -1;
}

}  // namespace

#define RECORDED_ENTRY(name, ...)          \
    extern "C" int32_t name(__VA_ARGS__) { \
        return record(#name);              \
    }

RECORDED_ENTRY(InitPCIAccess, int32_t, int32_t, int32_t)
RECORDED_ENTRY(Close, void)
RECORDED_ENTRY(ReadDW, int32_t, int32_t)
RECORDED_ENTRY(WriteDW, int32_t, int32_t, int32_t)
RECORDED_ENTRY(ReadW, int32_t, int32_t)
RECORDED_ENTRY(WriteW, int32_t, int32_t, int32_t)
RECORDED_ENTRY(ReadB, int32_t, int32_t)
RECORDED_ENTRY(WriteB, int32_t, int32_t, int32_t)
RECORDED_ENTRY(ReadDWBuffer, void*, uint32_t, int32_t, int32_t)
RECORDED_ENTRY(WriteDWBuffer, const void*, uint32_t, int32_t, int32_t)
RECORDED_ENTRY(AllocateMemory, void**, uint32_t)
RECORDED_ENTRY(ReleaseMemory, void*)
RECORDED_ENTRY(ReadWriteConfigSpace, void*, int32_t, int32_t, int32_t)
RECORDED_ENTRY(Mmap, void**, int32_t, int32_t)
RECORDED_ENTRY(MUnmap, void*)
