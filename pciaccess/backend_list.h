#pragma once
// The back ends this build of the library offers, by the names PCIACCESS_BACKEND takes; the
// first is the default. Linux has the sysfs back end for real boards and the emulator
// (backend_list_linux.cpp); on Windows the board maker's own DLL serves real boards, so ours
// is the emulator alone (backend_list_windows.cpp).
#include <span>

#include "pciaccess/access_backend.h"

struct NamedBackend {
    const char* name;
    const AccessBackend& (*backend)();
};

std::span<const NamedBackend> availableBackends();
