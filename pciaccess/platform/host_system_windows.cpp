#include <windows.h>

#include "pciaccess/platform/host_system.h"
#include "pciaccess/platform/windows_text.h"

// The process environment itself, not a C runtime's copy of it: the tool that loads the
// library may have been built with another runtime than ours.
std::string librarySetting(const char* name) {
    std::wstring wideName = wideText(name);
    std::wstring value;
    DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    while (needed > value.size()) {
        value.resize(needed);
        needed = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    }
    value.resize(needed);
    return utf8Text(value);
}

std::string lastSystemError() {
    return windowsErrorText(GetLastError());
}

bool localTime(std::time_t when, std::tm& local) {
    return localtime_s(&local, &when) == 0;
}
