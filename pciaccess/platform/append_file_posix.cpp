#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pciaccess/access_log.h"
#include "pciaccess/platform/append_file.h"
#include "toolkit/text/system_error.h"

namespace {

// Why an opened file may not take the library's lines (ELOOP for a link, EMLINK for a file
// with another name, EINVAL for anything else), or 0 when it may.
int refusal(int fd, bool pipeAllowed) {
    struct stat file {};
    if (fstat(fd, &file) != 0) return errno;
    if (S_ISREG(file.st_mode)) return file.st_nlink == 1 ? 0 : EMLINK;
    return pipeAllowed && S_ISFIFO(file.st_mode) ? 0 : EINVAL;
}

}  // namespace

// O_NOFOLLOW refuses a planted symbolic link (a dangling one too, which O_CREAT would
// otherwise create a file through); O_NONBLOCK keeps a planted FIFO from holding the library
// up until somebody reads it, and is dropped once the file is known to be one we may write.
AppendFile appendFileOpen(const std::string& path, bool pipeAllowed, std::string& reason) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0644);
    int error = fd < 0 ? errno : refusal(fd, pipeAllowed);
    if (error == 0 && fcntl(fd, F_SETFL, O_APPEND) != 0) error = errno;
    if (error == 0) return fd;
    if (fd >= 0) close(fd);
    reason = SystemErrorText(error);
    return NoAppendFile;
}

void appendFileWrite(AppendFile file, const char* bytes, size_t length) {
    ssize_t written = write(static_cast<int>(file), bytes, length);
    (void)written;  // a log that cannot be written has nowhere to report to
}

void appendFileClose(AppendFile file) {
    close(static_cast<int>(file));
}
