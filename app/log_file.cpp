#include "app/log_file.h"

#include "app/rx_window.h"
#include "toolkit/console/file_system.h"
#include "toolkit/console/program_directory.h"
#include "toolkit/console/screen_helpers.h"

namespace {

// A file being written, or the reason it could not be.
struct LogWriter {
    std::string path;
    std::string tempName;
    FileHandle file = NoFile;
    int error = 0;
};

void fail(LogWriter& writer) {
    if (writer.error == 0) writer.error = LastFileError();
}

// Tries at a fresh name before the save gives up; only a folder crowded with planted names
// uses more than one.
constexpr int TempNameTries = 100;

// "SerLog.txt.<16 random hexadecimal digits>.tmp" beside the file: nobody can put anything
// at the name in advance. Empty, with the system's error set, when the system gives no
// random bytes.
std::string randomTempName(const std::string& path) {
    unsigned char random[8];
    if (!SystemRandomBytes(random, sizeof random)) return {};
    std::string name = path + ".";
    for (unsigned char byte : random) {
        name += "0123456789ABCDEF"[byte >> 4];
        name += "0123456789ABCDEF"[byte & 15];
    }
    return name + ".tmp";
}

// The tool runs as root (or as an administrator) on a real board, often in a folder that
// other accounts can write. The rule for the file the save writes: it is always a new file of
// our own. It is created under a name nobody can guess, exclusively (CreateNewFile refuses
// any name that exists, a planted link included, and follows no final link), and a name
// already taken is given up for a fresh one. Nothing planted beside the log can turn the
// save into a write to another file.
void openBeside(LogWriter& writer) {
    for (int tries = 0; tries < TempNameTries; ++tries) {
        writer.tempName = randomTempName(writer.path);
        if (writer.tempName.empty()) break;
        writer.file = CreateNewFile(writer.tempName);
        if (writer.file != NoFile || !NameTakenError(LastFileError())) break;
    }
    if (writer.file == NoFile) fail(writer);
}

void writeAll(LogWriter& writer, const char* data, size_t length) {
    if (writer.error == 0 && !WriteToFile(writer.file, data, length)) fail(writer);
}

// Makes the new file whole on disk and puts it in place of the old one. PutFileInPlace
// replaces the entry "SerLog.txt" itself, whatever it is: a link planted there is replaced,
// and the file it points at is never written.
void finish(LogWriter& writer) {
    if (writer.file == NoFile) return;
    if (writer.error == 0 && !FlushFileToDisk(writer.file)) fail(writer);
    if (!CloseFile(writer.file)) fail(writer);
    if (writer.error == 0 && !PutFileInPlace(writer.tempName, writer.path)) fail(writer);
    if (writer.error != 0) RemoveFile(writer.tempName);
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
    return LogNotSavedText(name, FileErrorText(error));
}

std::string LogNotSavedText(const std::string& name, const std::string& reason) {
    return name + " not saved: " + reason;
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
