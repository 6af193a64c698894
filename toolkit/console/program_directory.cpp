#include "toolkit/console/program_directory.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

std::string ProgramDirectory() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return exe.parent_path().string();
}

void ChangeToProgramDirectory() {
    std::string directory = ProgramDirectory();
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
        // Ignored: relative names then refer to whatever directory is current.
    }
}
