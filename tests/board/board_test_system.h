#pragma once
// What the emulated-board fixture needs of the system, one implementation per system
// (board_test_system_posix.cpp, board_test_system_windows.cpp).
#include <string>

// Sets one of the access library's settings (an environment variable) for this process.
void setBoardSetting(const char* name, const std::string& value);
// Puts the access library built beside the test program into directory, under the name the
// tool loads.
void placeBuiltLibrary(const std::string& buildDirectory, const std::string& directory);
// Readies the process for the emulator's page faults as the tool is ready for them.
void prepareForBoardFaults();
// Makes this process an ordinary user's, for whom a file's read-only permission holds: root
// becomes nobody on Linux; on Windows nothing changes (the read-only attribute holds for
// administrators too). False when that fails.
bool actAsAnOrdinaryUser();
