#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "tests/board/board_test_system.h"

// The library reads the process environment, the C runtime its own copy: both change.
void setBoardSetting(const char* name, const std::string& value) {
    _putenv((std::string(name) + "=" + value).c_str());
    SetEnvironmentVariableA(name, value.c_str());
}

// Our emulator DLL is built into emulator\ beside the test programs.
void placeBuiltLibrary(const std::string& buildDirectory, const std::string& directory) {
    std::filesystem::copy_file(
        std::filesystem::path(buildDirectory) / "emulator" / "PCIAccessDll.dll",
        std::filesystem::path(directory) / "PCIAccessDll.dll");
}

// The emulator's vectored exception handler runs on the faulting thread's own stack.
void prepareForBoardFaults() {}

bool actAsAnOrdinaryUser() {
    return true;
}
