#pragma once
// The emulated board behind the real access library, opened as the tool opens it, with the
// emulator's trace of every register access for the tests to read.
#include <string>
#include <vector>

struct EmulatedBoardOptions {
    std::string serial = "none";  // PCIACCESS_EMU_SERIAL
    std::string fail;             // PCIACCESS_EMU_FAIL
    // Off for benchmarks: the trace adds a file write to every access.
    bool trace = true;  // PCIACCESS_EMU_TRACE
};

// A fresh temporary directory for the test's files (trace, library log, serial input); it
// also serves as the tool's own directory, where "SerLog.txt" goes.
std::string emulatedBoardDirectory();
// Sets the library's environment for the emulated board.
void emulatedBoardPrepare(const EmulatedBoardOptions& options = {});
// Prepares, and runs OpenPcieBoard on a fresh headless console.
void emulatedBoardOpen(const EmulatedBoardOptions& options = {});
// Closes the board, puts back the program directory and the working directory the test had
// before the board's directory was made, and removes that directory.
void emulatedBoardClose();
// Trace lines written since the last call (or since the board was opened).
std::vector<std::string> emulatedBoardTrace();
// Only the board-memory lines ("R 1B350 05", "W 1B351 3A") of emulatedBoardTrace().
std::vector<std::string> emulatedBoardAccesses();
