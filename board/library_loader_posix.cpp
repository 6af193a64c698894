// The access library on Linux: libPCIAccessDll.so.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/library_loader.h"
#include "board/library_trust.h"
#include "toolkit/files/program_directory.h"

namespace {

const char* const LibraryFile = "libPCIAccessDll.so";

// Whether accounts other than the owner may change what is at path: a file or folder with
// group or other write permission, except a folder with the sticky bit (where nobody may
// replace another's file). Permissions that cannot be read tell nothing.
PlaceCheck accessOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return {path, PlaceAccess::Unknown, std::strerror(errno)};
    bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    bool writable = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky;
    return {path, writable ? PlaceAccess::OthersCanWrite : PlaceAccess::OwnersOnly, {}};
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rule for loading the library as root (library_trust.h), applied to the library file,
// the folder it is named in and the folder it really lives in (behind a symbolic link).
// Returns the refusal, or empty.
std::string refusalFor(const std::string& library) {
    if (geteuid() != 0) return {};
    std::unique_ptr<char, decltype(&free)> real(realpath(library.c_str(), nullptr), &free);
    if (!real) return {};
    std::string file = real.get();
    return LibraryRefusal("root",
                          {accessOf(file), accessOf(folderOf(file)), accessOf(folderOf(library))});
}

}  // namespace

// Beside the executable first, then the system's library path (dlopen of a bare name).
void* LoadAccessLibrary(std::string& refusal) {
    std::string besideUs = ProgramDirectory() + "/" + LibraryFile;
    if (ProgramDirectory().empty() || access(besideUs.c_str(), F_OK) != 0)
        return dlopen(LibraryFile, RTLD_NOW | RTLD_LOCAL);
    refusal = refusalFor(besideUs);
    if (!refusal.empty()) return nullptr;
    return dlopen(besideUs.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibraryEntryPoint(void* library, const char* name) {
    return dlsym(library, name);
}

void UnloadLibrary(void* library) {
    dlclose(library);
}
