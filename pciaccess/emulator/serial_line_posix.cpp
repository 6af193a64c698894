#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "pciaccess/access_log.h"
#include "pciaccess/emulator/serial_line.h"
#include "toolkit/text/system_error.h"

namespace {

// While a writer is gone (a FIFO without one, a pseudo-terminal whose other side closed) the
// line reports a hang-up at once; the listener looks again after this pause.
constexpr int HungUpPauseMs = 20;

int lineFd = -1;
bool lineIsTty = false;
bool lineIsLive = false;
int stopPipe[2] = {-1, -1};  // a byte written to stopPipe[1] ends the listener
std::thread listener;

// Raw bytes, eight bits, no flow control, receiver on: the line as the board would see it.
bool makeRaw(std::string& reason) {
    termios2 settings{};
    if (ioctl(lineFd, TCGETS2, &settings) != 0) {
        reason = "cannot read the tty settings: " + SystemErrorText(errno);
        return false;
    }
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (ioctl(lineFd, TCSETS2, &settings) != 0) {
        reason = "cannot set the tty raw: " + SystemErrorText(errno);
        return false;
    }
    return true;
}

// Reads the line as its bytes come until the stop pipe becomes readable.
void hearLine(void (*deliver)(const uint8_t* bytes, size_t count)) {
    uint8_t buffer[4096];
    pollfd waits[2] = {{stopPipe[0], POLLIN, 0}, {lineFd, POLLIN, 0}};
    bool hungUp = false;
    for (;;) {
        int ready = hungUp ? poll(waits, 1, HungUpPauseMs) : poll(waits, 2, -1);
        if (ready < 0 && errno != EINTR) return;
        if (waits[0].revents != 0) return;
        ssize_t n = read(lineFd, buffer, sizeof buffer);
        if (n > 0) deliver(buffer, static_cast<size_t>(n));
        hungUp = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    }
}

}  // namespace

bool serialLineOpen(const std::string& path, std::string& reason) {
    lineFd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (lineFd < 0) {
        reason = "cannot open the serial source " + path + ": " + SystemErrorText(errno);
        return false;
    }
    struct stat info {};
    fstat(lineFd, &info);
    if (S_ISDIR(info.st_mode)) {
        reason = "the serial source " + path + " is a directory";
        return false;
    }
    lineIsTty = isatty(lineFd) != 0;
    lineIsLive = !S_ISREG(info.st_mode);
    if (lineIsTty && !makeRaw(reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}

bool serialLineIsLive() {
    return lineIsLive;
}

bool serialLineListen(void (*deliver)(const uint8_t* bytes, size_t count), std::string& reason) {
    if (pipe2(stopPipe, O_CLOEXEC) != 0) {
        reason = "cannot listen to the serial line: " + SystemErrorText(errno);
        return false;
    }
    sigset_t all, kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);  // the new thread starts with every signal blocked
    try {
        listener = std::thread(hearLine, deliver);
    } catch (const std::system_error& error) {
        reason = std::string("cannot start the serial line's listener: ") + error.what();
    }
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    return listener.joinable();
}

void serialLineClose() {
    if (listener.joinable()) {
        while (write(stopPipe[1], "", 1) < 0 && errno == EINTR) {
        }
        listener.join();
    }
    for (int& end : stopPipe) {
        if (end >= 0) close(end);
        end = -1;
    }
    if (lineFd >= 0) close(lineFd);
    lineFd = -1;
    lineIsTty = false;
    lineIsLive = false;
}

size_t serialLineRead(uint8_t* buffer, size_t max) {
    size_t got = 0;
    while (got < max) {
        ssize_t n = read(lineFd, buffer + got, max - got);
        if (n <= 0) break;  // nothing more yet (or ever, at the end of a file)
        got += static_cast<size_t>(n);
    }
    return got;
}

void serialLineSetBaud(uint32_t baud) {
    if (!lineIsTty) return;
    termios2 settings{};
    if (ioctl(lineFd, TCGETS2, &settings) != 0) return;
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = settings.c_ospeed = baud;
    ioctl(lineFd, TCSETS2, &settings);  // a line that refuses the rate keeps the one it had
}
