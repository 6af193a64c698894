#pragma once
// Loading the board access library, one back end for each system (library_loader_posix.cpp,
// library_loader_win32.cpp). The library is taken from the executable's directory when it is
// there, otherwise from the system's own library directories; never from the working
// directory or a search path anybody could have put a file of that name into.
#include <string>

// The library's handle, or null when it cannot be loaded. When the tool runs with the
// system's highest rights (root, an administrator) and other accounts could have replaced
// the library beside it, it is not loaded and refusal says why, for the engineer to read.
void* LoadAccessLibrary(std::string& refusal);
// The address of an exported entry point, or null when the library lacks it.
void* LibraryEntryPoint(void* library, const char* name);
void UnloadLibrary(void* library);
