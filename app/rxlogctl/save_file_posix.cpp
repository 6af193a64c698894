#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/rxlogctl/save_file.h"

namespace {

// As many links as the system itself follows in one path before it gives up (ELOOP).
constexpr int MostLinks = 40;

// What a link leads to, taken from the link's own directory when it is relative. The path is
// joined, never tidied: ".." after a linked directory goes where the system takes it.
std::string linkTarget(const std::string& link, std::error_code& error) {
    std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (target.is_absolute()) return target.string();
    return (std::filesystem::path(link).parent_path() / target).string();
}

}  // namespace

// What the name finally leads to is looked at first, as the system follows it: a link the
// system resolves without a path of its own (/dev/stdout to /proc/self/fd/1 to "pipe:[N]")
// leads to no name the save could write beside.
std::string FollowSaveFile(const std::string& named, std::string& file) {
    file = named;
    struct stat end;
    if (stat(named.c_str(), &end) == 0 && !S_ISREG(end.st_mode))
        return S_ISDIR(end.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
    for (int links = 0;; ++links) {
        struct stat info;
        if (lstat(file.c_str(), &info) != 0) return errno == ENOENT ? "" : std::strerror(errno);
        if (S_ISREG(info.st_mode)) return "";
        if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
        if (!S_ISLNK(info.st_mode)) return "Not a regular file";
        if (links == MostLinks) return std::strerror(ELOOP);
        std::error_code error;
        file = linkTarget(file, error);
        if (error) return std::strerror(error.value());
    }
}
