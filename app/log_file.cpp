/*
 * Collects a whole capture in memory before the file step, which is a separate call. ReadOutLog
 * runs the byte loop between BeginReadOut and EndReadOut, since ReadLogBytes selects no register
 * itself. A failed file write therefore leaves the logger's mode already restored.
 */
#include "app/log_file.h"

#include "app/rx_window.h"
#include "toolkit/files/file_replace.h"
#include "toolkit/files/file_system.h"
#include "toolkit/files/program_directory.h"

std::string LogHeader(const std::tm& localTime, uint16_t countWord) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%m-%d-%Y %H:%M:%S", &localTime);
    // The header is 16 + 19 + 7 + 7 + 2 = 51 bytes.
    return std::string("Serial Line Log ") + stamp + " RdCnt=" + CountText(countWord) + "\r\n";
}

LogCapture ReadOutLog(uint8_t mode) {
    LogCapture capture{};
    capture.countWord = BeginReadOut(mode);
    std::time_t now = std::time(nullptr);
    std::tm localTime{};
    localtime_r(&now, &localTime);
    // Every byte is read out of the logger, whatever becomes of the file.
    capture.bytes = LogHeader(localTime, capture.countWord) + ReadLogBytes();
    EndReadOut(mode);
    return capture;
}

std::string ReadLogBytes() {
    std::string bytes;
    bytes.reserve(LogBytes);
    for (int i = 0; i < LogBytes; ++i)
        bytes += static_cast<char>(ReadLogByte());
    return bytes;
}

int ReplaceLogFile(const std::string& path, const std::string& bytes) {
    return ReplaceFileWhole(path, bytes);
}
