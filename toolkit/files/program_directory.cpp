#include "toolkit/files/program_directory.h"

#include "toolkit/files/file_system.h"

namespace {

std::string& programDirectory() {
    static std::string directory = ExecutableDirectory();
    return directory;
}

}  // namespace

const std::string& ProgramDirectory() {
    return programDirectory();
}

void SetProgramDirectory(const std::string& directory) {
    programDirectory() = directory;
}

void ChangeToProgramDirectory() {
    const std::string& directory = ProgramDirectory();
    // A failure is ignored: relative names then refer to whatever directory is current.
    if (!directory.empty()) ChangeDirectory(directory);
}
