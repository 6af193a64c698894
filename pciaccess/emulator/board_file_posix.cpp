/*
 * Reads and replaces a file through POSIX descriptors. A read opens the path first and then judges
 * the open descriptor, so the file checked is the file read even if the name changes meanwhile. A
 * write fills and syncs a sibling file before renaming it over the path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pciaccess/emulator/board_file.h"
#include "toolkit/text/system_error.h"

namespace {

// Why an opened board file may not be used, or empty when it may.
std::string refusal(int fd) {
    struct stat file {};
    if (fstat(fd, &file) != 0) return SystemErrorText(errno);
    if (!S_ISREG(file.st_mode)) return "not a regular file";
    if (file.st_nlink != 1) return "a hard link: the file has another name";
    if (file.st_uid != geteuid()) return "another account's file";
    return {};
}

bool writeAll(int fd, const std::string& bytes) {
    // write may take fewer bytes than asked, so each turn goes on from done; an interrupted call
    // is repeated.
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// O_NOFOLLOW refuses a planted symbolic link; O_NONBLOCK keeps a planted FIFO from holding
// the open up.
BoardFileRead boardFileRead(const std::string& path, size_t limit, std::string& bytes,
                            std::string& reason) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return BoardFileRead::Missing;
    if (fd < 0) {
        reason = errno == ELOOP ? "a symbolic link" : SystemErrorText(errno);
        return BoardFileRead::Refused;
    }
    reason = refusal(fd);
    bytes.assign(limit + 1, '\0');
    size_t got = 0;
    while (reason.empty() && got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) reason = SystemErrorText(errno);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    return reason.empty() ? BoardFileRead::Read : BoardFileRead::Refused;
}

bool boardFileWrite(const std::string& path, const std::string& bytes, std::string& reason) {
    std::string fresh = path + ".new";
    unlink(fresh.c_str());  // left by a run that ended while writing, or planted
    // O_EXCL makes the open fail if the name is taken again after the unlink, so the bytes cannot
    // land in a file somebody else made.
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    // Saved now, because the close and unlink below may change errno.
    int error = errno;
    // close can report a write error too; it counts only when nothing failed earlier, so the first
    // error is the one reported.
    if (fd >= 0 && close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(fresh.c_str(), path.c_str()) == 0) return true;
    if (written) error = errno;
    if (fd >= 0) unlink(fresh.c_str());
    reason = SystemErrorText(error);
    return false;
}
