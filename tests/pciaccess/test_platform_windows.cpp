#include <windows.h>

#include <stdexcept>

#include "tests/pciaccess/test_platform.h"

namespace {

// The library is built into emulator\ beside the test programs, where the tools' own folder
// keeps the board maker's DLL.
HMODULE builtLibrary() {
    static HMODULE library = [] {
        wchar_t path[MAX_PATH];
        DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder(path, length);
        folder.resize(folder.find_last_of(L'\\') + 1);
        return LoadLibraryW((folder + L"emulator\\PCIAccessDll.dll").c_str());
    }();
    if (!library) throw std::runtime_error("emulator\\PCIAccessDll.dll does not load");
    return library;
}

}  // namespace

// The library reads the process environment, the C runtime (TZ) its own copy: both change.
void setSetting(const char* name, const std::string& value) {
    _putenv((std::string(name) + "=" + value).c_str());
    SetEnvironmentVariableA(name, value.c_str());
}

void clearSetting(const char* name) {
    _putenv((std::string(name) + "=").c_str());
    SetEnvironmentVariableA(name, nullptr);
}

void* builtLibraryEntry(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(builtLibrary(), name));
}

// Read from the export directory of the loaded image.
std::set<std::string> builtLibraryExports() {
    auto* base = reinterpret_cast<const uint8_t*>(builtLibrary());
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> functions;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        functions.insert(reinterpret_cast<const char*>(base + names[i]));
    if (exports->NumberOfFunctions != exports->NumberOfNames) functions.insert("(by ordinal only)");
    return functions;
}
