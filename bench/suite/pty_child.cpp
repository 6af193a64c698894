/*
 * Runs a program behind a pseudo-terminal and plays the terminal's part through the master
 * descriptor. Starting forks a child that takes the secondary side as its terminal and then
 * becomes the program. Reading gathers output into a burst and also tracks the cursor-key mode in
 * PtyChild, so output must be read before ptyCursorKey can reflect a switch. Ending reaps the
 * process, closes the master and resets the PtyChild.
 */
#include "bench/suite/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "tests/console/backends/pty_terminal.h"

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr char CursorKeysApplication[] = "\x1b[?1h";
constexpr char CursorKeysNormal[] = "\x1b[?1l";
// A switch is 5 bytes long, so a split one leaves at most 4 in the earlier read; 8 covers that.
constexpr size_t RecentBytes = 8;

std::string environmentValue(const char* name, const char* fallback) {
    const char* value = getenv(name);
    return value ? value : fallback;
}

// Runs in the child after fork: only async-signal-safe calls until exec.
[[noreturn]] void becomeProgram(const char* secondaryName, const char* directory,
                                char* const argv[], char* const envp[]) {
    // A new session has no controlling terminal, and only its leader may claim one with TIOCSCTTY
    // below.
    setsid();
    int secondary = open(secondaryName, O_RDWR);
    if (secondary < 0) _exit(126);
    ioctl(secondary, TIOCSCTTY, 0);
    dup2(secondary, STDIN_FILENO);
    dup2(secondary, STDOUT_FILENO);
    dup2(secondary, STDERR_FILENO);
    if (secondary > STDERR_FILENO) close(secondary);
    if (chdir(directory) != 0) _exit(126);
    execve(argv[0], argv, envp);
    // Reached only when execve fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
}

// The list points into texts, so texts must outlive it and stay unchanged; the closing null is the
// end mark execve needs.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Follows the cursor-key mode through the bytes drawn; the later switch wins.
void noteModes(PtyChild& child, const std::string& drawn) {
    std::string seen = child.recent + drawn;
    size_t application = seen.rfind(CursorKeysApplication);
    size_t normal = seen.rfind(CursorKeysNormal);
    if (application != std::string::npos || normal != std::string::npos)
        child.applicationCursorKeys = normal == std::string::npos ||
                                      (application != std::string::npos && application > normal);
    child.recent = seen.substr(seen.size() - std::min(seen.size(), RecentBytes));
}

}  // namespace

PtyChild ptyChildStart(const std::vector<std::string>& command, const std::string& directory,
                       const std::vector<std::string>& settings) {
    PtyChild child;
    // O_CLOEXEC keeps the master out of the started program, and O_NOCTTY keeps it from becoming
    // the suite's own controlling terminal.
    child.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (child.master < 0 || grantpt(child.master) != 0 || unlockpt(child.master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    ptyResize(PtyTerminal{child.master, -1}, Columns, Rows);
    std::string secondaryName = ptsname(child.master);
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = {"PATH=" + environmentValue("PATH", "/usr/bin:/bin"),
                                            "HOME=" + environmentValue("HOME", "/"),
                                            "TERM=xterm-256color"};
    environment.insert(environment.end(), settings.begin(), settings.end());
    // Built before fork, since allocating memory is not async-signal-safe in the child.
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    child.pid = fork();
    if (child.pid < 0) throw std::runtime_error("cannot start " + command[0]);
    if (child.pid == 0)
        becomeProgram(secondaryName.c_str(), directory.c_str(), argv.data(), envp.data());
    return child;
}

PtyBurst ptyChildRead(PtyChild& child, int firstMs, int quietMs) {
    PtyBurst burst;
    SuiteClock::time_point deadline = SuiteClock::now() + std::chrono::milliseconds(firstMs);
    char buffer[65536];
    for (;;) {
        // Rounding up keeps a last fraction of a millisecond from becoming a zero timeout that
        // ends the burst early; a deadline already past is clamped to 0, as a negative timeout
        // would wait forever.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SuiteClock::now());
        pollfd waiting{child.master, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0) break;
        ssize_t got = read(child.master, buffer, sizeof buffer);
        if (got <= 0) break;  // the program has closed the terminal
        burst.last = SuiteClock::now();
        std::string drawn(buffer, static_cast<size_t>(got));
        noteModes(child, drawn);
        burst.bytes += drawn.size();
        burst.text += drawn;
        // Each read restarts the quiet period: with firstMs 1000 and quietMs 50, output at 300 ms
        // moves the deadline from 1000 to 350 ms.
        deadline = burst.last + std::chrono::milliseconds(quietMs);
    }
    return burst;
}

void ptyChildType(const PtyChild& child, const std::string& bytes) {
    ptyType(PtyTerminal{child.master, -1}, bytes);
}

std::string ptyCursorKey(const PtyChild& child, char final) {
    return std::string(child.applicationCursorKeys ? "\x1bO" : "\x1b[") + final;
}

int ptyChildEnd(PtyChild& child, int waitMs) {
    int status = 0;
    pid_t ended = 0;
    SuiteClock::time_point deadline = SuiteClock::now() + std::chrono::milliseconds(waitMs);
    // WNOHANG makes waitpid return 0 while the program still runs, so its status is checked at
    // least once even when waitMs is 0.
    while ((ended = waitpid(child.pid, &status, WNOHANG)) == 0 && SuiteClock::now() < deadline) {
        ptyChildRead(child, 10, 10);  // a program blocked on a full terminal never ends
    }
    bool killed = ended == 0;
    if (killed) {
        kill(child.pid, SIGKILL);
        // Collects the killed process, which would otherwise remain as a zombie.
        waitpid(child.pid, &status, 0);
    }
    close(child.master);
    child = PtyChild{};
    return !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
