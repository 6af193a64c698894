#include "board/access_binding.h"

#include "board/library_loader.h"

void* accessLibHandle = nullptr;
PcieDllTable pcieDll{};
std::string accessLibRefusal;

namespace {

template <typename Slot>
bool bind(Slot& slot, const char* name) {
    slot = reinterpret_cast<Slot>(LibraryEntryPoint(accessLibHandle, name));
    return slot != nullptr;
}

}  // namespace

int32_t InitPcieDllAccess() {
    accessLibRefusal.clear();
    accessLibHandle = LoadAccessLibrary(accessLibRefusal);
    if (!accessLibHandle) return DllNotLoaded;
    PcieDllTable& t = pcieDll;
    // Every name is looked up, in binding order; ReadW, WriteW, ReadB and WriteB may be missing.
    bool complete = bind(t.InitPCIAccess, "InitPCIAccess");
    complete &= bind(t.Close, "Close");
    complete &= bind(t.ReadDW, "ReadDW");
    complete &= bind(t.WriteDW, "WriteDW");
    bind(t.ReadW, "ReadW");
    bind(t.WriteW, "WriteW");
    bind(t.ReadB, "ReadB");
    bind(t.WriteB, "WriteB");
    complete &= bind(t.ReadDWBuffer, "ReadDWBuffer");
    complete &= bind(t.WriteDWBuffer, "WriteDWBuffer");
    complete &= bind(t.AllocateMemory, "AllocateMemory");
    complete &= bind(t.ReleaseMemory, "ReleaseMemory");
    complete &= bind(t.ReadWriteConfigSpace, "ReadWriteConfigSpace");
    complete &= bind(t.Mmap, "Mmap");
    complete &= bind(t.MUnmap, "MUnmap");
    return complete ? 0 : DllMissingEntryPoint;
}

void ClosePcieDllAccess() {
    if (pcieDll.Close) pcieDll.Close();
    if (accessLibHandle) {
        UnloadLibrary(accessLibHandle);
        accessLibHandle = nullptr;
    }
    pcieDll = {};
}
