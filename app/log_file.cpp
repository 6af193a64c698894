#include "app/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/rx_window.h"
#include "toolkit/console/program_directory.h"
#include "toolkit/console/screen_helpers.h"

namespace {

// A file being written, or the reason it could not be.
struct LogWriter {
    std::string tempName;
    int fd = -1;
    int error = 0;
};

void fail(LogWriter& writer) {
    if (writer.error == 0) writer.error = errno;
}

// Tries at a fresh name before the save gives up; only a folder crowded with planted names
// uses more than one.
constexpr int TempNameTries = 100;

// "SerLog.txt.<16 random hexadecimal digits>.tmp": nobody can put anything at the name in
// advance. Empty, with errno set, when the system gives no random bytes.
std::string randomTempName() {
    unsigned char random[8];
    if (getentropy(random, sizeof random) != 0) return {};
    std::string name = std::string(LogFileName) + ".";
    for (unsigned char byte : random) {
        name += "0123456789ABCDEF"[byte >> 4];
        name += "0123456789ABCDEF"[byte & 15];
    }
    return name + ".tmp";
}

// The tool runs as root on a real board, often in a folder that other accounts can write.
// The rule for the file the save writes: it is always a new file of our own. It is created
// under a name nobody can guess, exclusively (O_EXCL refuses any name that exists, a planted
// symbolic or hard link included, and O_NOFOLLOW says outright that no final link is
// followed), and a name already taken is given up for a fresh one. Nothing planted beside
// the log can turn the save into a write to another file.
void openBeside(LogWriter& writer) {
    for (int tries = 0; tries < TempNameTries; ++tries) {
        writer.tempName = randomTempName();
        if (writer.tempName.empty()) break;
        writer.fd = open(writer.tempName.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (writer.fd >= 0 || errno != EEXIST) break;
    }
    if (writer.fd < 0) fail(writer);
}

void writeAll(LogWriter& writer, const char* data, size_t length) {
    while (writer.error == 0 && length > 0) {
        ssize_t written = write(writer.fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(writer);
            return;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
}

// Makes the new file whole on disk and puts it in place of the old one. rename() replaces
// the entry "SerLog.txt" itself, whatever it is: a link planted there is replaced, and the
// file it points at is never written.
void finish(LogWriter& writer) {
    if (writer.fd < 0) return;
    if (writer.error == 0 && fsync(writer.fd) != 0) fail(writer);
    if (close(writer.fd) != 0) fail(writer);
    if (writer.error == 0 && rename(writer.tempName.c_str(), LogFileName) != 0) fail(writer);
    if (writer.error != 0) unlink(writer.tempName.c_str());
}

}  // namespace

std::string LogHeader(const std::tm& localTime, uint16_t countWord) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%m-%d-%Y %H:%M:%S", &localTime);
    return std::string("Serial Line Log ") + stamp + " RdCnt=" + CountText(countWord) + "\r\n";
}

void SaveLog(uint8_t mode) {
    uint16_t countWord = BeginReadOut(mode);
    ChangeToProgramDirectory();
    LogWriter writer;
    openBeside(writer);
    std::time_t now = std::time(nullptr);
    std::tm localTime{};
    localtime_r(&now, &localTime);
    std::string header = LogHeader(localTime, countWord);
    writeAll(writer, header.data(), header.size());
    // Every byte is read out of the logger whether or not the file takes it.
    char log[LogBytes];
    for (char& byte : log)
        byte = static_cast<char>(ReadLogByte());
    writeAll(writer, log, sizeof log);
    finish(writer);
    EndReadOut(mode);
    if (writer.error != 0) {
        std::string message =
            std::string(LogFileName) + " not saved: " + std::strerror(writer.error);
        ErrorAlert(message);
    }
}
