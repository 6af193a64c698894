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

// Reads the whole log out of the logger and replaces "SerLog.txt" with it. The new file is
// written beside the old one, always as a new file of its own under a random name, and put
// in its place only when it is complete, so a failed save keeps the previous capture; the
// failure is then shown with the system's reason.
void SaveLog(uint8_t mode);
