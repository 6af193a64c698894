/*
 * Sets environment variables and reaches the built library through the POSIX loader; the export
 * list comes from running nm on the library's file, not from the loaded image.
 */
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <stdexcept>

#include "tests/pciaccess/test_platform.h"

namespace {

void* builtLibrary() {
    // Opened once, on the first call; RTLD_NOW makes an unresolved function fail here, not at its
    // first use.
    static void* library = dlopen(PCIACCESS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(dlerror());
    return library;
}

}  // namespace

void setSetting(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

void clearSetting(const char* name) {
    unsetenv(name);
}

void* builtLibraryEntry(const char* name) {
    return dlsym(builtLibrary(), name);
}

std::set<std::string> builtLibraryExports() {
    std::string command = std::string("nm -D --defined-only ") + PCIACCESS_LIBRARY;
    FILE* listing = popen(command.c_str(), "r");
    std::set<std::string> functions;
    if (!listing) return functions;
    char address[64], type[8], name[512];
    // The widths leave room for the closing null; reading ends once three fields can no longer be
    // read.
    while (std::fscanf(listing, "%63s %7s %511s", address, type, name) == 3)
        if (std::string("TtWwiVv").find(type[0]) != std::string::npos) functions.insert(name);
    pclose(listing);
    return functions;
}
