#pragma once
// What rxlogctl needs of the system beside the board and the files, one back end for each
// system (ctl_process_posix.cpp, ctl_process_win32.cpp).
#include <cstdint>
#include <string>

// Sets the process up for holding interrupts (below): Windows delivers Ctrl+C and the
// console's close as control events, which get their handler here; the POSIX signals need
// nothing at the start.
void CtlProcessStart();
// Between the two, Ctrl+C, kill, a hang-up and a quit request wait: an operation on the
// logger is never cut halfway, and the board is always closed. ReleaseInterrupts lets one
// that came meanwhile end the program.
void HoldInterrupts();
void ReleaseInterrupts();
// While interrupts are held: waits up to ms milliseconds, and returns at once, true, when
// one comes. An interrupt taken this way is the program's to handle: it no longer ends the
// program at ReleaseInterrupts.
bool WaitForInterrupt(int64_t ms);
// Whether standard output is a terminal, which the bytes written there could drive.
bool StandardOutputIsTerminal();
// Writes all of bytes to standard output or standard error; false, with the system's reason,
// when they do not take them.
bool WriteStandardOutput(const std::string& bytes, std::string& reason);
void WriteStandardError(const std::string& bytes);
