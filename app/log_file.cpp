#include "app/log_file.h"

#include "app/rx_window.h"
#include "toolkit/console/file_system.h"
#include "toolkit/console/program_directory.h"
#include "toolkit/console/screen_helpers.h"

namespace {

// A file being written, or the reason it could not be.
struct LogWriter {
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

// "SerLog.txt.<16 random hexadecimal digits>.tmp": nobody can put anything at the name in
// advance. Empty, with the system's error set, when the system gives no random bytes.
std::string randomTempName() {
    unsigned char random[8];
    if (!SystemRandomBytes(random, sizeof random)) return {};
    std::string name = std::string(LogFileName) + ".";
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
        writer.tempName = randomTempName();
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
    if (writer.error == 0 && !PutFileInPlace(writer.tempName, LogFileName)) fail(writer);
    if (writer.error != 0) RemoveFile(writer.tempName);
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
            std::string(LogFileName) + " not saved: " + FileErrorText(writer.error);
        ErrorAlert(message);
    }
}
