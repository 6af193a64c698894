#pragma once
// What every program sets first, before it loads or opens anything; one back end for each
// system (program_start_posix.cpp, program_start_win32.cpp).
//
// Windows: the libraries the system loads for the program from then on come from the system
// folder alone, never from the program's own folder, where the board maker's DLL lives and
// anybody who may write there could have put a file of a system library's name; and a drive
// without a disk (an empty card reader typed on the selector's path field) fails the call that
// touched it instead of raising the system's modal "no disk" box over the screen. The programs
// import nothing at start-up but the system's known libraries, which Windows takes from its own
// folder alone, so nothing of the program's folder is loaded before this runs.
// Linux: nothing to do.
void GuardProgramStart();
