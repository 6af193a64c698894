#pragma once
// What the access library's tests need of the system: setting the library's environment
// variables, and the built library itself (libPCIAccessDll.so, PCIAccessDll.dll) loaded as the
// tool loads it. One implementation per system (test_platform_posix.cpp,
// test_platform_windows.cpp).
#include <set>
#include <string>

void setSetting(const char* name, const std::string& value);
void clearSetting(const char* name);

// The address of an entry point of the built library, loaded on first use and kept loaded.
void* builtLibraryEntry(const char* name);
// The names of all the functions the built library exports.
std::set<std::string> builtLibraryExports();
