/*
 * Builds the texts a capture puts out: clock times, report lines, JSON events, and captured bytes
 * stamped or made printable. The time texts share one breakdown of a moment into local calendar
 * fields, milliseconds and UTC offset, and the loss line and the data and lost events embed them.
 * Nothing is kept here between calls: the line-start flag of StampedLines belongs to its caller.
 */
#include "app/rxlogctl/follow_text.h"

#include <cstdio>
#include <ctime>

namespace {

struct LocalParts {
    std::tm local{};
    int ms = 0;
    std::chrono::seconds offset{0};  // local time minus UTC
};

LocalParts localParts(WallTime when) {
    using namespace std::chrono;
    LocalParts parts;
    // Rounds down, not toward zero, so that a time before 1970 still pairs with a positive
    // millisecond part: -1.250 s becomes second -2 and, after the correction below, 750 ms.
    std::time_t seconds = system_clock::to_time_t(
        time_point_cast<system_clock::duration>(floor<std::chrono::seconds>(when)));
    parts.ms =
        static_cast<int>(duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000);
    if (parts.ms < 0) parts.ms += 1000;
    localtime_r(&seconds, &parts.local);
    const std::tm& l = parts.local;
    // The local fields are read as though they were UTC; taking the true seconds away leaves the
    // offset, daylight saving included. Local 14:03:27 at 13:03:27 UTC gives 3600 s.
    sys_days date = year{l.tm_year + 1900} / month{static_cast<unsigned>(l.tm_mon + 1)} /
                    day{static_cast<unsigned>(l.tm_mday)};
    sys_seconds localAsUtc =
        date + hours{l.tm_hour} + minutes{l.tm_min} + std::chrono::seconds{l.tm_sec};
    parts.offset = localAsUtc.time_since_epoch() - std::chrono::seconds{seconds};
    return parts;
}

// value as width decimal digits, zeros before it.
std::string padded(long value, size_t width) {
    std::string digits = std::to_string(value);
    // The width test keeps the unsigned subtraction from wrapping; a longer number is left whole.
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

}  // namespace

std::string LocalClockText(WallTime when) {
    LocalParts p = localParts(when);
    return padded(p.local.tm_hour, 2) + ":" + padded(p.local.tm_min, 2) + ":" +
           padded(p.local.tm_sec, 2) + "." + padded(p.ms, 3);
}

std::string LocalTimeText(WallTime when) {
    LocalParts p = localParts(when);
    long minutes = static_cast<long>(p.offset.count() / 60);
    std::string sign = minutes < 0 ? "-" : "+";
    // With the sign already taken, the division and remainder work on a positive count: -210
    // minutes gives -03:30.
    minutes = minutes < 0 ? -minutes : minutes;
    return padded(p.local.tm_year + 1900, 4) + "-" + padded(p.local.tm_mon + 1, 2) + "-" +
           padded(p.local.tm_mday, 2) + "T" + LocalClockText(when) + sign +
           padded(minutes / 60, 2) + ":" + padded(minutes % 60, 2);
}

std::string LossLine(uint32_t lost, WallTime when) {
    return "rxlogctl: " + std::to_string(lost) + " bytes lost at " + LocalClockText(when) +
           ": the logger's 8192-byte buffer filled between two read-outs\n";
}

std::string EndLine(uint64_t written, uint64_t lost, double seconds) {
    return "rxlogctl: " + std::to_string(written) + " bytes written, " + std::to_string(lost) +
           " bytes lost, " + secondsText(seconds) + " seconds\n";
}

std::string DataEvent(WallTime when, double monotonic, uint16_t countWord, int64_t offset,
                      size_t bytes) {
    return "{\"event\":\"data\",\"time\":\"" + LocalTimeText(when) +
           "\",\"monotonic\":" + secondsText(monotonic) +
           ",\"countWord\":" + std::to_string(countWord) + ",\"offset\":" + std::to_string(offset) +
           ",\"bytes\":" + std::to_string(bytes) + "}\n";
}

std::string LostEvent(WallTime when, double monotonic, uint32_t lost) {
    return "{\"event\":\"lost\",\"time\":\"" + LocalTimeText(when) +
           "\",\"monotonic\":" + secondsText(monotonic) + ",\"bytes\":" + std::to_string(lost) +
           "}\n";
}

std::string EndEvent(uint64_t written, uint64_t lost, double seconds) {
    return "{\"event\":\"end\",\"bytes\":" + std::to_string(written) +
           ",\"lost\":" + std::to_string(lost) + ",\"seconds\":" + secondsText(seconds) + "}\n";
}

std::string VisibleBytes(const std::string& bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        bool high = b >= 0x80;
        if (high) {
            shown += "M-";
            b &= 0x7F;
        }
        // TAB, LF and CR pass only as low bytes: 0x8A, reduced to 0x0A above, still becomes M-^J.
        bool lineControl = !high && (b == '\t' || b == '\n' || b == '\r');
        if (lineControl || (b >= 0x20 && b < 0x7F)) {
            shown += static_cast<char>(b);
        } else {
            shown += '^';
            // '@' is 64, so 0x1B becomes ^[ and 0x9B, with its prefix, M-^[.
            shown += static_cast<char>(b == 0x7F ? '?' : b + '@');
        }
    }
    return shown;
}

std::string StampedLines(const std::string& bytes, const std::string& stamp, bool& atLineStart) {
    std::string stamped;
    stamped.reserve(bytes.size() + stamp.size() + 1);
    for (char c : bytes) {
        // The stamp waits for a line's first byte, so bytes ending in a newline leave no bare
        // stamp behind, and a line split over two calls is stamped once, with the earlier call's
        // stamp.
        if (atLineStart) stamped += stamp + " ";
        stamped += c;
        atLineStart = c == '\n';
    }
    return stamped;
}
