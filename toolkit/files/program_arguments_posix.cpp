/*
 * Copies arguments, settings and paths byte for byte, without any conversion.
 */
#include <cstdlib>

#include "toolkit/files/program_arguments.h"

bool ProgramArguments(int argc, char** argv, std::vector<std::string>& words, std::string&) {
    words.assign(argv + 1, argv + argc);
    return true;
}

std::string EnvironmentSetting(const char* name) {
    const char* value = std::getenv(name);
    // A std::string cannot be built from the null getenv gives for an unset name.
    return value ? value : "";
}

std::string SystemNameText(const std::string& path) {
    return path;
}
