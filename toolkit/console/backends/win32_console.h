#pragma once
// The console on the Windows console window the program runs in: keys from the console's
// key events, the screen drawn cell by cell into a screen buffer of its own, 80 x 25, and the
// console given back as it was found on every way out of the program (normal end, Ctrl+C,
// Ctrl+Break, the window closed, log off or shut down, a crash).
#include <cstdint>
#include <string>

// Takes over the console of standard input and makes it the console's back end. When
// standard input is not a console, prints "<programName>: standard input is not a console"
// and ends the process with status 1.
void win32ConsoleOpen(const std::string& programName);
// Gives the console back as it was found. consoleExit and the end of the process do this; it
// is harmless to call it again.
void win32ConsoleClose();

// How many cells went to the console window since it was opened.
int64_t win32ConsoleCellsWritten();
