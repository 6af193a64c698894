/*
 * Builds receive logs whose text depends on the line number alone, so equal counts give equal
 * bytes. One line maker feeds both the ordinary log and the capture without line feeds; the
 * scratch log object writes the former and removes its directory when destroyed.
 */
#include "bench/console/bench_log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/scratch_directory.h"

namespace {

// Must keep at least 109 characters, the longest piece taken; substr would silently give less.
const std::string Payload =
    "emulated board, generator source; baud 115200, mode 13h, frame ok, parity none, "
    "stop bits 1, overrun 0, framing errors 0";

// "hh:mm:ss.mmm RX line nnnnnnn: " and a payload of 10 to 109 bytes: the lines run from 40
// to 139 bytes, so some are wider than the screen.
std::string logLine(int number) {
    char stamp[40];
    int ms = number * 37;
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d RX line %07d: ", 14 + ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000, number);
    size_t length = 10 + static_cast<size_t>(number * 53 % 100);
    return stamp + Payload.substr(0, length) + "\r\n";
}

}  // namespace

std::string benchLogText(int lineCount) {
    std::string text;
    for (int number = 1; number <= lineCount; ++number)
        text += logLine(number);
    return text;
}

void writeBenchLog(const std::string& path, int lineCount) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << benchLogText(lineCount);
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

void writeCaptureWithoutLineFeeds(const std::string& path, int mib) {
    std::string block;
    for (int line = 1; block.size() < (1u << 20); ++line) {
        std::string text = logLine(line);
        block += text.substr(0, text.size() - 1);  // the carriage return stays
    }
    // Cuts the last line's surplus, making the file exactly mib MiB.
    block.resize(1u << 20);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < mib; ++i)
        file << block;
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

LongBenchLog::LongBenchLog() {
    directory = makeScratchDirectory("rxlog-viewer-bench-").string();
    path = (std::filesystem::path(directory) / "SerLog.txt").string();
    writeBenchLog(path, ViewerFileLines);
}

LongBenchLog::~LongBenchLog() {
    std::filesystem::remove_all(directory);
}
