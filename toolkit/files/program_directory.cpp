#include "toolkit/files/program_directory.h"

#include "toolkit/files/file_system.h"

namespace {

std::string& programDirectory() {
    static std::string directory = ExecutableDirectory();
    return directory;
}

// The working directory the program was started from, taken before the first change to
// the program's directory (or at the first question, when there is none).
const std::string& startingDirectory() {
    static const std::string directory = CurrentDirPath();
    return directory;
}

}  // namespace

const std::string& StartingDirectory() {
    return startingDirectory();
}

const std::string& ProgramDirectory() {
    return programDirectory();
}

// A drive's root ends in its separator already.
std::string ProgramFilePath(const std::string& name) {
    const std::string& directory = ProgramDirectory();
    if (directory.empty()) return name;
    return directory.back() == PathSeparator ? directory + name : directory + PathSeparator + name;
}

void SetProgramDirectory(const std::string& directory) {
    programDirectory() = directory;
}

void ChangeToProgramDirectory() {
    startingDirectory();
    const std::string& directory = ProgramDirectory();
    // A failure is ignored: relative names then refer to whatever directory is current.
    if (!directory.empty()) ChangeDirectory(directory);
}
