#pragma once
// Saving the receive logger's capture to "SerLog.txt" beside the executable: one header
// line and the 8192 log bytes exactly as the logger gave them.
#include <cstdint>
#include <ctime>
#include <string>

inline constexpr const char* LogFileName = "SerLog.txt";
inline constexpr int LogBytes = 8192;

// "Serial Line Log MM-DD-YYYY HH:MM:SS RdCnt=" and the count text, with CR LF.
std::string LogHeader(const std::tm& localTime, uint16_t countWord);

// One read-out of the logger, as the save writes it.
struct LogCapture {
    uint16_t countWord;  // read right after the copy command
    std::string bytes;   // the file's 8243 bytes: the header line and the 8192 log bytes
};

// The 8192 log bytes of a read-out that BeginReadOut has begun, in the order read.
std::string ReadLogBytes();
// The save's register accesses: BeginReadOut, 8192 log bytes, EndReadOut; the header is
// stamped with the local time after the counter is read, before the first log byte.
LogCapture ReadOutLog(uint8_t mode);
// Puts bytes in place of the file at path. The new file is written beside it, always as a
// new file of its own under a random name, made whole on disk and put in its place only when
// it is complete, so a failure keeps the previous file. Returns 0, or the system's error.
int ReplaceLogFile(const std::string& path, const std::string& bytes);
