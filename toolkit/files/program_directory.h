#pragma once
// The directory that holds the running executable: the tool keeps its files there and
// loads the board access library from there.
#include <string>

// Found from the system (ExecutableDirectory) the first time it is asked for.
const std::string& ProgramDirectory();
// The file of this name in that directory (the name alone when the directory is not known).
std::string ProgramFilePath(const std::string& name);
// Points the tool at another directory (tests keep their files apart this way).
void SetProgramDirectory(const std::string& directory);
// The working directory the program was started from (empty when the system could not say),
// as it was before the first ChangeToProgramDirectory: where the user's relative names are
// taken from.
const std::string& StartingDirectory();
// Makes the executable's directory the working directory; a failure is ignored.
void ChangeToProgramDirectory();
