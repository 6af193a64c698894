/*
 * Holds back the signals that would end the program and writes to the standard streams. Blocking,
 * waiting and unblocking share one signal set, so a signal blocked by HoldInterrupts stays pending
 * until WaitForInterrupt consumes it or ReleaseInterrupts lets it be delivered.
 */
#include "app/rxlogctl/ctl_process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

sigset_t interrupts() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&set, signal);
    return set;
}

bool writeAll(int fd, const std::string& bytes, std::string& reason) {
    const char* data = bytes.data();
    size_t length = bytes.size();
    while (length > 0) {
        // write may take only part of the bytes, so the loop goes on from there; when a later call
        // fails, the earlier part has already gone out.
        ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

void CtlProcessStart() {}

void HoldInterrupts() {
    sigset_t set = interrupts();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void ReleaseInterrupts() {
    sigset_t set = interrupts();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool WaitForInterrupt(int64_t ms) {
    sigset_t set = interrupts();
    // 1500 ms becomes 1 s and 500000000 ns, as the nanosecond field must stay below one billion.
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000 * 1000000)};
    return sigtimedwait(&set, nullptr, &wait) > 0;
}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool WriteStandardOutput(const std::string& bytes, std::string& reason) {
    return writeAll(STDOUT_FILENO, bytes, reason);
}

void WriteStandardError(const std::string& bytes) {
    std::string reason;
    writeAll(STDERR_FILENO, bytes, reason);
}
