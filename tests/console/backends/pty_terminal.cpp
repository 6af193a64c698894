/*
 * Swaps descriptor 0 for the secondary side of a pseudo-terminal and keeps the master side for
 * reading, typing and resizing. ptyAttach saves a duplicate of the old standard input, which
 * ptyDetach needs to restore it, so the two calls frame all the others.
 */
#include "tests/console/backends/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

PtyTerminal ptyAttach(int columns, int rows) {
    PtyTerminal pty;
    pty.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    int secondary = open(ptsname(pty.master), O_RDWR | O_NOCTTY);
    if (secondary < 0) throw std::runtime_error("cannot open the pseudo-terminal");
    ptyResize(pty, columns, rows);
    pty.savedInput = dup(STDIN_FILENO);
    dup2(secondary, STDIN_FILENO);
    // Descriptor 0 now keeps the secondary side open, so this extra one can go.
    close(secondary);
    return pty;
}

void ptyResize(const PtyTerminal& pty, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(pty.master, TIOCSWINSZ, &size);
}

std::string ptyRead(const PtyTerminal& pty, int waitMs) {
    std::string text;
    char buffer[4096];
    pollfd ready{pty.master, POLLIN, 0};
    // The first wait lasts up to waitMs; once text has come, 20 ms of silence ends the read, so
    // output arriving in several pieces is gathered into one string.
    while (poll(&ready, 1, text.empty() ? waitMs : 20) > 0) {
        ssize_t got = read(pty.master, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

void ptyType(const PtyTerminal& pty, const std::string& bytes) {
    if (write(pty.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("typing into the pseudo-terminal failed");
}

void ptyDetach(PtyTerminal& pty) {
    dup2(pty.savedInput, STDIN_FILENO);
    close(pty.savedInput);
    close(pty.master);
    pty = PtyTerminal{};
}
