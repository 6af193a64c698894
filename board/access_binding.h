#pragma once
// Binding of the board access library, PCIAccessDll: loaded by name at start-up, its entry
// points looked up into a table, released at shutdown.
#include <cstdint>
#include <string>

#include "pciaccess/pci_access.h"

// One slot per entry point, in binding order; a slot the library does not export stays null.
struct PcieDllTable {
    decltype(&::InitPCIAccess) InitPCIAccess;
    decltype(&::Close) Close;
    decltype(&::ReadDW) ReadDW;
    decltype(&::WriteDW) WriteDW;
    decltype(&::ReadW) ReadW;
    decltype(&::WriteW) WriteW;
    decltype(&::ReadB) ReadB;
    decltype(&::WriteB) WriteB;
    decltype(&::ReadDWBuffer) ReadDWBuffer;
    decltype(&::WriteDWBuffer) WriteDWBuffer;
    decltype(&::AllocateMemory) AllocateMemory;
    decltype(&::ReleaseMemory) ReleaseMemory;
    decltype(&::ReadWriteConfigSpace) ReadWriteConfigSpace;
    decltype(&::Mmap) Mmap;
    decltype(&::MUnmap) MUnmap;
    // Ours only: why the last call failed (the board maker's library has no such entry point).
    decltype(&::LastFailureReason) LastFailureReason;
};

inline constexpr int32_t DllMissingEntryPoint = -20;
inline constexpr int32_t DllNotLoaded = -21;

extern void* accessLibHandle;
extern PcieDllTable pcieDll;
// Why InitPcieDllAccess refused the library beside the tool (run as root, other users could
// have changed it), for the engineer to read under the failure line; empty otherwise.
extern std::string accessLibRefusal;

int32_t InitPcieDllAccess();
// Why the library's last call failed, when the library says: the line a tool shows under its
// own failure line. Empty from a library that cannot say.
std::string AccessFailureReason();
// Calls the library's Close, then unloads it.
void ClosePcieDllAccess();
// Unloads the library without calling it: for a program that bound it but never opened the
// board.
void UnloadPcieDllAccess();
