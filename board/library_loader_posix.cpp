// The access library on Linux: libPCIAccessDll.so.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "board/library_loader.h"
#include "toolkit/console/program_directory.h"

namespace {

const char* const LibraryFile = "libPCIAccessDll.so";

// Whether accounts other than the owner may change what is at path: a file or folder with
// group or other write permission, except a folder with the sticky bit (where nobody may
// replace another's file).
bool writableByOthers(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rule for loading the library as root: whatever the library runs, it runs as root, so
// it is not loaded when another account could have put it there, that is when the library
// file, the folder it is named in or the folder it really lives in (behind a symbolic link)
// is writable by others. Returns the place that breaks the rule, or empty.
std::string writablePlace(const std::string& library) {
    if (geteuid() != 0) return {};
    std::unique_ptr<char, decltype(&free)> real(realpath(library.c_str(), nullptr), &free);
    if (!real) return {};
    std::string file = real.get();
    for (const std::string& place : {file, folderOf(file), folderOf(library)}) {
        if (writableByOthers(place)) return place;
    }
    return {};
}

}  // namespace

// Beside the executable first, then the system's library path (dlopen of a bare name).
void* LoadAccessLibrary(std::string& refusal) {
    std::string besideUs = ProgramDirectory() + "/" + LibraryFile;
    if (ProgramDirectory().empty() || access(besideUs.c_str(), F_OK) != 0)
        return dlopen(LibraryFile, RTLD_NOW | RTLD_LOCAL);
    std::string place = writablePlace(besideUs);
    if (!place.empty()) {
        refusal = "Not loaded as root: other users can write to " + place;
        return nullptr;
    }
    return dlopen(besideUs.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibraryEntryPoint(void* library, const char* name) {
    return dlsym(library, name);
}

void UnloadLibrary(void* library) {
    dlclose(library);
}
