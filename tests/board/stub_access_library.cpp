// A stand-in for the board access library that exports every entry point but one, so the
// binding's handling of a missing entry point can be seen. Every entry point fails.
#include "pciaccess/pci_access.h"

#define STUB_ENTRY(name, ...)              \
    extern "C" int32_t name(__VA_ARGS__) { \
        return -1;                         \
    }

STUB_ENTRY(InitPCIAccess, int32_t, int32_t, int32_t)
STUB_ENTRY(Close, void)
STUB_ENTRY(ReadDW, int32_t, int32_t)
STUB_ENTRY(WriteDW, int32_t, int32_t, int32_t)
STUB_ENTRY(ReadW, int32_t, int32_t)
STUB_ENTRY(WriteW, int32_t, int32_t, int32_t)
#ifndef WITHOUT_ReadB
STUB_ENTRY(ReadB, int32_t, int32_t)
#endif
STUB_ENTRY(WriteB, int32_t, int32_t, int32_t)
STUB_ENTRY(ReadDWBuffer, void*, uint32_t, int32_t, int32_t)
STUB_ENTRY(WriteDWBuffer, const void*, uint32_t, int32_t, int32_t)
STUB_ENTRY(AllocateMemory, void**, uint32_t)
STUB_ENTRY(ReleaseMemory, void*)
STUB_ENTRY(ReadWriteConfigSpace, void*, int32_t, int32_t, int32_t)
STUB_ENTRY(Mmap, void**, int32_t, int32_t)
#ifndef WITHOUT_MUnmap
STUB_ENTRY(MUnmap, void*)
#endif
