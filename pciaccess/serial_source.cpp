/*
 * Supplies received bytes from one of three sources: text generated in memory, an opened file or
 * tty, or nothing. serialOpen closes the previous source before choosing the next, and the other
 * calls act on the kind it left behind. That state is shared by the whole file, so one source is
 * open at a time. Generated text depends on a running byte count, so a receive of any size goes on
 * where the last one stopped.
 */
#include "pciaccess/serial_source.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "pciaccess/access_log.h"
#include "pciaccess/signal_safe_text.h"

namespace {

enum class Kind { None, Generator, Line };

constexpr size_t GeneratorLineLength = 64;
constexpr char GeneratorText[] = ": emulated board, generator source\r\n";
constexpr size_t GeneratorStampLength = 28;  // "hh:mm:ss.mmm RX line nnnnnnn"
// 28 stamp characters and 36 of text make 64; sizeof also counts the terminating zero, hence the
// 1.
static_assert(GeneratorStampLength + sizeof GeneratorText - 1 == GeneratorLineLength);
constexpr uint64_t MsPerDay = 86400000;

Kind kind = Kind::None;
int lineFd = -1;
bool lineIsTty = false;

uint64_t generated = 0;  // bytes of the generator's stream so far
// All ones marks that no line is formatted yet, so the first byte generated formats one.
uint64_t formattedLine = ~0ull;
char line[GeneratorLineLength];
int64_t localMinusMonotonicNs = 0;

int64_t clockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1000000000ll + now.tv_nsec;
}

// Taken once when the generator opens, so that formatLine needs only an addition per line and no
// time zone lookup; later clock changes are not followed.
void noteLocalTime() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    localMinusMonotonicNs =
        clockNs(CLOCK_REALTIME) + local.tm_gmtoff * 1000000000ll - clockNs(CLOCK_MONOTONIC);
}

// "hh:mm:ss.mmm RX line nnnnnnn: emulated board, generator source\r\n"
void formatLine(uint64_t number, uint64_t startNs) {
    int64_t localMs = (static_cast<int64_t>(startNs) + localMinusMonotonicNs) / 1000000;
    // Adding a day before the second remainder keeps a negative time in range: -1 ms becomes
    // 86399999, shown as 23:59:59.999.
    uint64_t ms = static_cast<uint64_t>(localMs % static_cast<int64_t>(MsPerDay) +
                                        static_cast<int64_t>(MsPerDay)) %
                  MsPerDay;
    char* out = appendDecimal(line, ms / 3600000, 2);
    out = appendDecimal(appendText(out, ":"), ms / 60000 % 60, 2);
    out = appendDecimal(appendText(out, ":"), ms / 1000 % 60, 2);
    out = appendDecimal(appendText(out, "."), ms % 1000, 3);
    // The number keeps its last seven digits, so the line stays 64 bytes long after 9999999.
    out = appendDecimal(appendText(out, " RX line "), number, 7);
    appendText(out, GeneratorText);
    formattedLine = number;
}

size_t generate(uint8_t* buffer, size_t max, uint64_t firstByteNs, uint64_t nsPerByte) {
    for (size_t i = 0; i < max; ++i, ++generated) {
        uint64_t number = generated / GeneratorLineLength;
        uint64_t column = generated % GeneratorLineLength;
        // The stamp is the time of the line's first byte, even when reading starts inside it: at
        // column 10 it lies ten byte times before this byte.
        if (number != formattedLine)
            formatLine(number, firstByteNs + i * nsPerByte - column * nsPerByte);
        buffer[i] = static_cast<uint8_t>(line[column]);
    }
    return max;
}

// The descriptor is non-blocking, so a quiet line ends the loop with a short count, or 0, instead
// of waiting.
size_t readLine(uint8_t* buffer, size_t max) {
    size_t got = 0;
    while (got < max) {
        ssize_t n = read(lineFd, buffer + got, max - got);
        if (n <= 0) break;  // nothing more yet (or ever, at the end of a file)
        got += static_cast<size_t>(n);
    }
    return got;
}

// Raw bytes, eight bits, no flow control, receiver on: the line as the board would see it.
bool makeRaw(std::string& reason) {
    termios2 settings{};
    if (ioctl(lineFd, TCGETS2, &settings) != 0) {
        reason = "cannot read the tty settings: " + systemError(errno);
        return false;
    }
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    // With both at zero, a read returns at once with whatever has arrived.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (ioctl(lineFd, TCSETS2, &settings) != 0) {
        reason = "cannot set the tty raw: " + systemError(errno);
        return false;
    }
    return true;
}

bool openLine(const std::string& path, std::string& reason) {
    // O_NOCTTY keeps a tty from becoming the process's controlling terminal.
    lineFd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (lineFd < 0) {
        reason = "cannot open the serial source " + path + ": " + systemError(errno);
        return false;
    }
    struct stat info {};
    fstat(lineFd, &info);
    // Opening a directory read-only succeeds, so it has to be refused here.
    if (S_ISDIR(info.st_mode)) {
        reason = "the serial source " + path + " is a directory";
        return false;
    }
    lineIsTty = isatty(lineFd) != 0;
    if (lineIsTty && !makeRaw(reason)) {
        reason = path + ": " + reason;
        return false;
    }
    kind = Kind::Line;
    return true;
}

}  // namespace

bool serialOpen(const std::string& source, std::string& reason) {
    serialClose();
    if (source.empty() || source == "generator") {
        kind = Kind::Generator;
        generated = 0;
        formattedLine = ~0ull;
        noteLocalTime();
        return true;
    }
    // serialClose has already set Kind::None, which serialReceive answers with 0 bytes.
    if (source == "none") return true;
    if (openLine(source, reason)) return true;
    // openLine can fail with lineFd already open and leaves closing it to this call.
    serialClose();
    return false;
}

void serialClose() {
    if (lineFd >= 0) close(lineFd);
    lineFd = -1;
    lineIsTty = false;
    kind = Kind::None;
}

size_t serialReceive(uint8_t* buffer, size_t max, uint64_t firstByteNs, uint64_t nsPerByte) {
    switch (kind) {
        case Kind::Generator:
            return generate(buffer, max, firstByteNs, nsPerByte);
        case Kind::Line:
            return readLine(buffer, max);
        case Kind::None:
            break;
    }
    return 0;
}

// Skipping only moves the count: discarding 640 bytes makes the line number jump by ten. Other
// sources drop nothing and report 0.
uint64_t serialDiscard(uint64_t count) {
    if (kind != Kind::Generator) return 0;
    generated += count;
    return count;
}

void serialSetBaud(uint32_t baud) {
    if (!lineIsTty) return;
    termios2 settings{};
    if (ioctl(lineFd, TCGETS2, &settings) != 0) return;
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
    // BOTHER makes the kernel take the rate as a plain number from the speed fields, so rates
    // without a constant of their own can be asked for.
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = settings.c_ospeed = baud;
    ioctl(lineFd, TCSETS2, &settings);  // a line that refuses the rate keeps the one it had
}
