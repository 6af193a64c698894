#pragma once
// The directory that holds the running executable: the tool keeps its files there.
#include <string>

std::string ProgramDirectory();
// Makes the executable's directory the working directory; a failure is ignored.
void ChangeToProgramDirectory();
