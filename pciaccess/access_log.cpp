#include "pciaccess/access_log.h"

#include <fcntl.h>
#include <unistd.h>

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

}  // namespace

void accessLogContext(const char* entryPoint) {
    currentEntry = entryPoint;
}

void accessLogFailure(const std::string& reason) {
    int fd = open(logPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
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
