#pragma once
// A pseudo-terminal put behind this process's standard input, so the
// console's terminal back end can run in a test or benchmark while the test reads what
// it draws and types keys into it.
#include <string>

struct PtyTerminal {
    int master = -1;
    int savedInput = -1;
};

// Opens a pseudo-terminal of columns x rows and makes it standard input (the console
// draws on the terminal its keys come from, so standard output stays as it is).
PtyTerminal ptyAttach(int columns, int rows);
void ptyResize(const PtyTerminal& pty, int columns, int rows);
// Everything written to the terminal since the last read, waiting up to waitMs for it.
std::string ptyRead(const PtyTerminal& pty, int waitMs = 200);
// Types bytes into the terminal.
void ptyType(const PtyTerminal& pty, const std::string& bytes);
// Gives standard input back and closes the pseudo-terminal.
void ptyDetach(PtyTerminal& pty);
