#include "board/access_binding.h"

#include <algorithm>
#include <type_traits>

#include "board/entry_point_call.h"
#include "board/library_loader.h"

void* accessLibHandle = nullptr;
PcieDllTable pcieDll{};
std::string accessLibRefusal;

namespace {

// The names an entry point may be exported under, tried in this order: plain (cdecl, or
// stdcall that a .def file undecorated), then stdcall as Microsoft's compiler decorates it
// ("_InitPCIAccess@12") and as MinGW's does ("InitPCIAccess@12"), 12 being the bytes of the
// arguments on a 32-bit stack: four for each, as every argument is a 32-bit integer or a
// pointer there. A 64-bit library has the plain names only; looking further costs nothing.
void* lookUp(const std::string& name, size_t arguments) {
    const std::string decorated = name + "@" + std::to_string(4 * arguments);
    for (const std::string& exported : {name, "_" + decorated, decorated}) {
        if (void* address = LibraryEntryPoint(accessLibHandle, exported.c_str())) return address;
    }
    return nullptr;
}

// The address each slot was bound to, for the calls that put the stack pointer back.
template <auto Slot>
void* boundAddress = nullptr;

template <typename Argument>
uint32_t wordOf(Argument argument) {
    if constexpr (std::is_pointer_v<Argument>)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
    else
        return static_cast<uint32_t>(argument);
}

// What a slot holds on 32-bit x86: a function of the slot's own type that calls the bound
// address through CallRestoringStack.
template <auto Slot, typename Result, typename... Arguments>
Result callRestoringStack(Arguments... arguments) {
    const uint32_t words[] = {wordOf(arguments)..., 0};
    return static_cast<Result>(CallRestoringStack(boundAddress<Slot>, words, sizeof...(Arguments)));
}

template <auto Slot, typename Result, typename... Arguments>
bool bindSlot(Result (*&slot)(Arguments...), const char* name) {
    void* address = lookUp(name, sizeof...(Arguments));
    if constexpr (EntryCallsRestoreStack) {
        boundAddress<Slot> = address;
        slot = address ? &callRestoringStack<Slot, Result, Arguments...> : nullptr;
    } else {
        slot = reinterpret_cast<Result (*)(Arguments...)>(address);
    }
    return address != nullptr;
}

template <auto Slot>
bool bind(const char* name) {
    return bindSlot<Slot>(pcieDll.*Slot, name);
}

}  // namespace

int32_t InitPcieDllAccess() {
    accessLibRefusal.clear();
    accessLibHandle = LoadAccessLibrary(accessLibRefusal);
    if (!accessLibHandle) return DllNotLoaded;
    using T = PcieDllTable;
    // Every name is looked up, in binding order; ReadW, WriteW, ReadB and WriteB may be
    // missing, and so may LastFailureReason, which only our library has.
    bool complete = bind<&T::InitPCIAccess>("InitPCIAccess");
    complete &= bind<&T::Close>("Close");
    complete &= bind<&T::ReadDW>("ReadDW");
    complete &= bind<&T::WriteDW>("WriteDW");
    bind<&T::ReadW>("ReadW");
    bind<&T::WriteW>("WriteW");
    bind<&T::ReadB>("ReadB");
    bind<&T::WriteB>("WriteB");
    complete &= bind<&T::ReadDWBuffer>("ReadDWBuffer");
    complete &= bind<&T::WriteDWBuffer>("WriteDWBuffer");
    complete &= bind<&T::AllocateMemory>("AllocateMemory");
    complete &= bind<&T::ReleaseMemory>("ReleaseMemory");
    complete &= bind<&T::ReadWriteConfigSpace>("ReadWriteConfigSpace");
    complete &= bind<&T::Mmap>("Mmap");
    complete &= bind<&T::MUnmap>("MUnmap");
    bind<&T::LastFailureReason>("LastFailureReason");
    return complete ? 0 : DllMissingEntryPoint;
}

std::string AccessFailureReason() {
    if (!pcieDll.LastFailureReason) return {};
    char reason[512];
    const int32_t length = pcieDll.LastFailureReason(reason, sizeof reason);
    return length > 0 ? std::string(reason, std::min<size_t>(static_cast<size_t>(length),
                                                             sizeof reason - 1))
                      : std::string();
}

void ClosePcieDllAccess() {
    if (pcieDll.Close) pcieDll.Close();
    UnloadPcieDllAccess();
}

void UnloadPcieDllAccess() {
    if (accessLibHandle) {
        UnloadLibrary(accessLibHandle);
        accessLibHandle = nullptr;
    }
    pcieDll = {};
}
