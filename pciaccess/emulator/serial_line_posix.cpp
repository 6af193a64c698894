#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pciaccess/access_log.h"
#include "pciaccess/emulator/serial_line.h"
#include "toolkit/text/system_error.h"

namespace {

int lineFd = -1;
bool lineIsTty = false;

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
    if (lineIsTty && !makeRaw(reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}

void serialLineClose() {
    if (lineFd >= 0) close(lineFd);
    lineFd = -1;
    lineIsTty = false;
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
