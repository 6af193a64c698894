#pragma once
// The console of the system the program runs on, opened as the console's back end: the
// terminal on Linux (terminal_console.h), the console window on Windows (win32_console.h).
#include <string>

// When standard input is no console, prints one line naming programName and ends the
// process with status 1.
void SystemConsoleOpen(const std::string& programName);
