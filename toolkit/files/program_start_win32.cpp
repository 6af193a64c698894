#include "toolkit/files/program_start.h"

#include <windows.h>

// The error mode is the one the SetErrorMode documentation asks every program to set at its
// start.
void GuardProgramStart() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetErrorMode(SEM_FAILCRITICALERRORS);
}
