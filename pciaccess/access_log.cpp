#include "pciaccess/access_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const char* currentEntry = "PCIAccessDll";

std::string logPath() {
    const char* path = std::getenv("PCIACCESS_LOG");
    return path && *path ? path : "PCIAccessDll.log";
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Why an opened file may not take the library's lines, or 0 when it may.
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
int openForAppend(const std::string& path, bool pipeAllowed) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0644);
    if (fd < 0) return -1;
    int error = refusal(fd, pipeAllowed);
    if (error == 0 && fcntl(fd, F_SETFL, O_APPEND) != 0) error = errno;
    if (error == 0) return fd;
    close(fd);
    errno = error;
    return -1;
}

void accessLogContext(const char* entryPoint) {
    currentEntry = entryPoint;
}

void accessLogFailure(const std::string& reason) {
    int fd = openForAppend(logPath(), false);
    if (fd < 0) return;
    std::string line = timestamp() + " " + currentEntry + ": " + reason + "\n";
    ssize_t written = write(fd, line.data(), line.size());
    (void)written;  // a log that cannot be written has nowhere to report to
    close(fd);
}

std::string systemError(int error) {
    return std::strerror(error);
}

std::string logHex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(value));
    return text;
}
