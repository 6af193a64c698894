#pragma once
// What the library takes from the operating system beside its back ends: its settings, the
// text of a system call's failure and the local time. One implementation per system
// (host_system_posix.cpp, host_system_windows.cpp).
#include <ctime>
#include <string>

// The value of the environment variable name, empty when it is not set. On Windows it is read
// from the process environment in UTF-16 and given as UTF-8, the form paths take here.
std::string librarySetting(const char* name);
// The system's text for the failure of the last system call on this thread.
std::string lastSystemError();
// The local time of day and date at `when`; false when the system cannot tell.
bool localTime(std::time_t when, std::tm& local);
