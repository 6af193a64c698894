#pragma once
// The texts of rxlogctl follow: its lines on standard error, its JSON events, the capture
// made safe for a terminal, and the time stamps of a text log.
#include <chrono>
#include <cstdint>
#include <string>

using WallTime = std::chrono::system_clock::time_point;

// The local time of day with milliseconds: "14:03:27.512".
std::string LocalClockText(WallTime when);
// The local date and time with milliseconds and the offset from UTC, ISO 8601:
// "2026-12-18T14:03:27.512+01:00".
std::string LocalTimeText(WallTime when);

// "rxlogctl: 12288 bytes lost at 14:03:27.512: ..." and the end line.
std::string LossLine(uint32_t lost, WallTime when);
std::string EndLine(uint64_t written, uint64_t lost, double seconds);

// One JSON event a line: a read-out that brought bytes, a loss, and the end.
std::string DataEvent(WallTime when, double monotonic, uint16_t countWord, int64_t offset,
                      size_t bytes);
std::string LostEvent(WallTime when, double monotonic, uint32_t lost);
std::string EndEvent(uint64_t written, uint64_t lost, double seconds);

// bytes as `cat -v` shows them: control bytes other than TAB, LF and CR as ^X (DEL as ^?),
// bytes from 128 on as M- and the low byte's form, so the line never drives the terminal.
std::string VisibleBytes(const std::string& bytes);
// bytes with stamp and a blank before each line's first byte; atLineStart says whether the
// first of them starts a line, and is left saying whether the next one does.
std::string StampedLines(const std::string& bytes, const std::string& stamp, bool& atLineStart);
