/*
 * Keeps the reason of the latest failure in memory and appends each failure to a log file as one
 * timestamped line. An entry point calls accessLogContext first, so that later failures carry its
 * name and no older reason lingers.
 */
#include "pciaccess/access_log.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "pciaccess/platform/append_file.h"
#include "pciaccess/platform/host_system.h"

namespace {

const char* currentEntry = "PCIAccessDll";
std::string lastReason;  // of the entry point now running, or of the last one that ran

std::string logPath() {
    std::string path = librarySetting("PCIACCESS_LOG");
    return path.empty() ? "PCIAccessDll.log" : path;
}

std::string timestamp() {
    std::tm local{};
    localTime(std::time(nullptr), local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

void accessLogContext(const char* entryPoint) {
    // Only the pointer is kept, so the name must outlive its use in later log lines.
    currentEntry = entryPoint;
    lastReason.clear();
}

void accessLogFailure(const std::string& reason) {
    // Stored before the file is opened, so the reason survives a log that cannot be opened.
    lastReason = reason;
    std::string notOpened;  // a log that cannot be opened has nowhere to report to
    AppendFile log = appendFileOpen(logPath(), false, notOpened);
    if (log == NoAppendFile) return;
    std::string line = timestamp() + " " + currentEntry + ": " + reason + "\n";
    appendFileWrite(log, line.data(), line.size());
    appendFileClose(log);
}

const std::string& accessLastReason() {
    return lastReason;
}

std::string logHex(uint64_t value) {
    char text[24];
    // Pads to at least four digits: 0x2C gives "002C", while 0x12345 keeps all five.
    std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(value));
    return text;
}
