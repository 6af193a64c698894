#include "board/lock_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

int lockFd = -1;

// Opening only for reading is enough for flock(), so a lock file made by one account serves
// every other. O_NOFOLLOW refuses a link planted at the name and O_NONBLOCK keeps a FIFO
// planted there from holding the open. The existing file is opened without O_CREAT: in a
// shared sticky directory (/run/lock, /tmp) the kernel refuses O_CREAT on another account's
// file.
int openLockFile(const std::string& path) {
    constexpr int Flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (;;) {
        int fd = open(path.c_str(), Flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = open(path.c_str(), Flags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            // Readable by every account whatever the umask of the one that made it.
            fchmod(fd, 0644);
            return fd;
        }
        if (errno != EEXIST) return -1;
        // Another program made it between the two opens: open theirs.
    }
}

}  // namespace

std::string SystemLockDirectory() {
    // A small system (a rescue shell, a minimal container) may have no /run/lock; every
    // program on it then agrees on /tmp.
    struct stat status {};
    return stat("/run/lock", &status) == 0 && S_ISDIR(status.st_mode) ? "/run/lock" : "/tmp";
}

LockAttempt TryLockFile(const std::string& path, std::string& reason) {
    if (lockFd >= 0) return LockAttempt::Taken;
    int fd = openLockFile(path);
    if (fd < 0) {
        reason = path + ": " + std::strerror(errno);
        return LockAttempt::Failed;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        reason = path + ": not an ordinary file";
        return LockAttempt::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return LockAttempt::InUse;
        reason = path + ": " + std::strerror(error);
        return LockAttempt::Failed;
    }
    lockFd = fd;
    return LockAttempt::Taken;
}

std::string OtherOwnerOf(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || status.st_uid == geteuid()) return {};
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> names(16384);
    if (getpwuid_r(status.st_uid, &entry, names.data(), names.size(), &found) == 0 && found)
        return found->pw_name;
    return "uid " + std::to_string(status.st_uid);
}

void DropLockFile() {
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
}
