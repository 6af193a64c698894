#include "board/access_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include "toolkit/console/program_directory.h"

void* accessLibHandle = nullptr;
PcieDllTable pcieDll{};

namespace {

const char* const LibraryFile = "libPCIAccessDll.so";

// The library beside the executable first, then the system's library path; never the
// working directory, where anybody could have put a file of that name.
void* loadLibrary() {
    std::string besideUs = ProgramDirectory() + "/" + LibraryFile;
    if (!ProgramDirectory().empty() && access(besideUs.c_str(), F_OK) == 0)
        return dlopen(besideUs.c_str(), RTLD_NOW | RTLD_LOCAL);
    return dlopen(LibraryFile, RTLD_NOW | RTLD_LOCAL);
}

template <typename Slot>
bool bind(Slot& slot, const char* name) {
    slot = reinterpret_cast<Slot>(dlsym(accessLibHandle, name));
    return slot != nullptr;
}

}  // namespace

int32_t InitPcieDllAccess() {
    accessLibHandle = loadLibrary();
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
        dlclose(accessLibHandle);
        accessLibHandle = nullptr;
    }
    pcieDll = {};
}
