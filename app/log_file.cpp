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
    std::string path;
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

// "SerLog.txt.<16 random hexadecimal digits>.tmp" beside the file: nobody can put anything
// at the name in advance. Empty, with errno set, when the system gives no random bytes.
std::string randomTempName(const std::string& path) {
    unsigned char random[8];
    if (getentropy(random, sizeof random) != 0) return {};
    std::string name = path + ".";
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
        writer.tempName = randomTempName(writer.path);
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
    if (writer.error == 0 && rename(writer.tempName.c_str(), writer.path.c_str()) != 0)
        fail(writer);
    if (writer.error != 0) unlink(writer.tempName.c_str());
}

}  // namespace

std::string LogHeader(const std::tm& localTime, uint16_t countWord) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%m-%d-%Y %H:%M:%S", &localTime);
    return std::string("Serial Line Log ") + stamp + " RdCnt=" + CountText(countWord) + "\r\n";
}

LogCapture ReadOutLog(uint8_t mode) {
    LogCapture capture{};
    capture.countWord = BeginReadOut(mode);
    std::time_t now = std::time(nullptr);
    std::tm localTime{};
    localtime_r(&now, &localTime);
    capture.bytes = LogHeader(localTime, capture.countWord);
    // Every byte is read out of the logger, whatever becomes of the file.
    capture.bytes.reserve(capture.bytes.size() + LogBytes);
    for (int i = 0; i < LogBytes; ++i)
        capture.bytes += static_cast<char>(ReadLogByte());
    EndReadOut(mode);
    return capture;
}

int ReplaceLogFile(const std::string& path, const std::string& bytes) {
    LogWriter writer;
    writer.path = path;
    openBeside(writer);
    writeAll(writer, bytes.data(), bytes.size());
    finish(writer);
    return writer.error;
}

std::string LogNotSavedText(const std::string& name, int error) {
    return name + " not saved: " + std::strerror(error);
}

void SaveLog(uint8_t mode) {
    LogCapture capture = ReadOutLog(mode);
    ChangeToProgramDirectory();
    int error = ReplaceLogFile(LogFileName, capture.bytes);
    if (error != 0) {
        std::string message = LogNotSavedText(LogFileName, error);
        ErrorAlert(message);
    }
}
