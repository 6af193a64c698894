#pragma once
// The console on the Linux terminal the program runs in: raw keyboard input through
// termios, the screen drawn on the terminal's alternate screen, and the terminal put
// back as it was found on every way out of the program (normal end, Ctrl+C and the
// other ending signals, a hang-up, a crash) and while the program is stopped by Ctrl+Z.
// A terminal smaller than the screen is asked to grow at the start (and given its size
// back at the end); while the screen does not fit, the terminal shows a request to
// enlarge it instead, and keys typed then are dropped.
#include <string>

// Takes over the terminal on standard input and makes it the console's back end. When
// standard input is not a terminal, prints "<programName>: standard input is not a
// terminal" and ends the process with status 1.
void terminalConsoleOpen(const std::string& programName);

// Sets the shade of one of the 16 console colour numbers (components 0..255). The
// terminal's palette is reset when the console closes.
void terminalSetPalette(int colour, int red, int green, int blue);

// Puts the terminal back as it was found. consoleExit and the end of the process do
// this; it is harmless to call it again.
void terminalConsoleClose();
