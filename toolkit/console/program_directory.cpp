/*
 * Looks up the executable's directory through /proc/self/exe on first use and shares it as one
 * static string that a caller can replace.
 */
#include "toolkit/console/program_directory.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

std::string executableDirectory() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed lookup gives an empty string, for which ChangeToProgramDirectory leaves the working
    // directory alone.
    return error ? std::string() : exe.parent_path().string();
}

std::string& programDirectory() {
    static std::string directory = executableDirectory();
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
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
        // Ignored: relative names then refer to whatever directory is current.
    }
}
