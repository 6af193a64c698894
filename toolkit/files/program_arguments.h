#pragma once
// What the program is given when it starts, as the toolkit's byte strings, and a name given
// back in the system's own spelling; one back end for each system
// (program_arguments_posix.cpp, program_arguments_win32.cpp). On Linux the words and
// settings are the bytes as given. On Windows they are read once from the system's own
// UTF-16 command line and environment and spelt as the file system back end spells names
// (file_system.h: code page 437, or a path's short name), so that a file named on the command
// line is the file of exactly that name.
#include <string>
#include <vector>

// The words after the program's name (argc and argv as main has them). False when a word
// cannot be spelt (a character code page 437 lacks, in a name with no short form); unspelt is
// then that word, with '?' for each such character.
bool ProgramArguments(int argc, char** argv, std::vector<std::string>& words, std::string& unspelt);
// The environment setting name; empty when it is not set.
std::string EnvironmentSetting(const char* name);
// A path of the file system back end as the system names it, for reports read by other
// programs: on Linux its bytes; on Windows its full long name in UTF-8.
std::string SystemNameText(const std::string& path);
