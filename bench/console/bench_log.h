#pragma once
// A receive log as long as the text viewer takes, for the viewer's benchmarks and the
// performance suite: lines in the style of the emulated board's serial generator, of
// varied length, some wider than the viewer's 76 text columns so it can scroll sideways.
#include <string>

// The most lines the viewer reads from a file.
inline constexpr int ViewerFileLines = 10000;

// lineCount lines, each ending in carriage return and line feed as the logger's lines do.
std::string benchLogText(int lineCount);
// Writes benchLogText(lineCount) to path; throws when the file cannot be written.
void writeBenchLog(const std::string& path, int lineCount);
// Writes a capture of `mib` MiB from a device that ends its lines with a carriage return
// alone: no line feed anywhere, so the viewer's text view has one line as long as the file.
void writeCaptureWithoutLineFeeds(const std::string& path, int mib);

// A scratch directory holding "SerLog.txt" of the most lines the viewer reads; it goes when
// the object does.
struct LongBenchLog {
    std::string directory;
    std::string path;
    LongBenchLog();
    ~LongBenchLog();
    LongBenchLog(const LongBenchLog&) = delete;
    LongBenchLog& operator=(const LongBenchLog&) = delete;
};
