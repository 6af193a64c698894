#include <windows.h>

#include "pciaccess/platform/host_system.h"
#include "toolkit/text/system_error.h"
#include "toolkit/text/utf8.h"

// The process environment itself, not a C runtime's copy of it: the tool that loads the
// library may have been built with another runtime than ours.
std::string librarySetting(const char* name) {
    std::wstring wideName = Utf8ToWide(name);
    std::wstring value;
    DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    while (needed > value.size()) {
        value.resize(needed);
        needed = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    }
    value.resize(needed);
    return WideToUtf8(value);
}

std::string lastSystemError() {
    return SystemErrorText(static_cast<int>(GetLastError()));
}

bool localTime(std::time_t when, std::tm& local) {
    return localtime_s(&local, &when) == 0;
}
