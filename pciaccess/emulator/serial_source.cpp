/*
 * Serves the receive logger's bytes from one source at a time; the kind that serialOpen sets
 * decides how each later call acts. Generator text is made on demand from a running byte count,
 * which yields both line number and column. A file is read directly. A live line's thread pushes
 * its bytes through deliver into the arrival queue, stamped with the board clock, and
 * serialReceive or serialDiscard takes them out.
 */
#include "pciaccess/emulator/serial_source.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "pciaccess/emulator/arrival_queue.h"
#include "pciaccess/emulator/board_clock.h"
#include "pciaccess/emulator/serial_line.h"
#include "pciaccess/platform/host_system.h"
#include "pciaccess/platform/signal_safe_text.h"

namespace {

enum class Kind { None, Generator, File, Live };

constexpr size_t GeneratorLineLength = 64;
constexpr char GeneratorText[] = ": emulated board, generator source\r\n";
constexpr size_t GeneratorStampLength = 28;  // "hh:mm:ss.mmm RX line nnnnnnn"
// sizeof counts the closing null, hence the 1 taken off: 28 + 36 = 64.
static_assert(GeneratorStampLength + sizeof GeneratorText - 1 == GeneratorLineLength);
constexpr uint64_t MsPerDay = 86400000;

Kind kind = Kind::None;

uint64_t generated = 0;  // bytes of the generator's stream so far
uint64_t formattedLine = ~0ull;
char line[GeneratorLineLength];
int64_t localMinusMonotonicNs = 0;

// How far the local time is ahead of UTC at `when`, read from the local calendar time.
std::chrono::seconds localOffset(std::time_t when) {
    using namespace std::chrono;
    // The local calendar fields are read as if they were UTC and the true time is subtracted:
    // 14:00 local at 12:00 UTC gives 7200 seconds. On failure the offset is 0, so the stamps show
    // UTC.
    std::tm local{};
    if (!localTime(when, local)) return seconds{0};
    sys_days date = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                    day{static_cast<unsigned>(local.tm_mday)};
    sys_seconds localAsUtc =
        date + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
    return localAsUtc.time_since_epoch() - seconds{when};
}

// The clock the logger runs on is the board's; the generator stamps local time of day.
void noteLocalTime() {
    using namespace std::chrono;
    auto realNow = system_clock::now();
    auto boardNow = static_cast<int64_t>(boardClockNs());
    nanoseconds local = duration_cast<nanoseconds>(realNow.time_since_epoch()) +
                        localOffset(system_clock::to_time_t(realNow));
    localMinusMonotonicNs = local.count() - boardNow;
}

// "hh:mm:ss.mmm RX line nnnnnnn: emulated board, generator source\r\n"
void formatLine(uint64_t number, uint64_t startNs) {
    int64_t localMs = (static_cast<int64_t>(startNs) + localMinusMonotonicNs) / 1000000;
    // The remainder of a negative time is negative, so a day is added and the remainder taken
    // again: -1 ms becomes 86399999, or 23:59:59.999.
    uint64_t ms = static_cast<uint64_t>(localMs % static_cast<int64_t>(MsPerDay) +
                                        static_cast<int64_t>(MsPerDay)) %
                  MsPerDay;
    char* out = appendDecimal(line, ms / 3600000, 2);
    out = appendDecimal(appendText(out, ":"), ms / 60000 % 60, 2);
    out = appendDecimal(appendText(out, ":"), ms / 1000 % 60, 2);
    out = appendDecimal(appendText(out, "."), ms % 1000, 3);
    out = appendDecimal(appendText(out, " RX line "), number, 7);
    appendText(out, GeneratorText);
    formattedLine = number;
}

size_t generate(uint8_t* buffer, size_t max, uint64_t firstByteNs, uint64_t nsPerByte) {
    for (size_t i = 0; i < max; ++i, ++generated) {
        uint64_t number = generated / GeneratorLineLength;
        uint64_t column = generated % GeneratorLineLength;
        // A line can be entered midway, after a discard or a resume, so its start is reckoned back
        // from this byte: at column 10 it lies 10 byte times earlier. The unsigned sum may wrap
        // below zero; formatLine's signed cast undoes that.
        if (number != formattedLine)
            formatLine(number, firstByteNs + i * nsPerByte - column * nsPerByte);
        buffer[i] = static_cast<uint8_t>(line[column]);
    }
    return max;
}

// The live line's thread: the bytes it has just read.
void deliver(const uint8_t* bytes, size_t count) {
    arrivalQueuePush(bytes, count, boardClockNs());
}

bool listenLive(std::string& reason) {
    // Reset comes first, as the thread may push as soon as it starts.
    arrivalQueueReset();
    return serialLineListen(deliver, reason);
}

}  // namespace

bool serialOpen(const std::string& source, std::string& reason) {
    serialClose();
    if (source.empty() || source == "generator") {
        kind = Kind::Generator;
        generated = 0;
        formattedLine = ~0ull;
        noteLocalTime();
        return true;
    }
    if (source == "none") return true;
    if (!serialLineOpen(source, reason)) {
        // The kind is still None here, so serialClose would pass over the line.
        serialLineClose();
        return false;
    }
    kind = serialLineIsLive() ? Kind::Live : Kind::File;
    if (kind == Kind::Live && !listenLive(reason)) {
        serialClose();
        return false;
    }
    return true;
}

void serialClose() {
    if (kind == Kind::File || kind == Kind::Live) serialLineClose();
    kind = Kind::None;
}

size_t serialReceive(uint8_t* buffer, size_t max, uint64_t firstByteNs, uint64_t nsPerByte) {
    switch (kind) {
        case Kind::Generator:
            return generate(buffer, max, firstByteNs, nsPerByte);
        case Kind::File:
            return serialLineRead(buffer, max);
        case Kind::Live:
            max = static_cast<size_t>(std::min<uint64_t>(max, serialArrived(~0ull)));
            arrivalQueueTake(buffer, max);
            return max;
        case Kind::None:
            break;
    }
    return 0;
}

bool serialIsLive() {
    return kind == Kind::Live;
}

uint64_t serialArrived(uint64_t byNs) {
    return kind == Kind::Live ? arrivalQueueWaiting(byNs) : 0;
}

uint64_t serialDiscard(uint64_t count) {
    if (kind == Kind::Live) {
        count = std::min(count, serialArrived(~0ull));
        arrivalQueueSkip(count);
        return count;
    }
    if (kind != Kind::Generator) return 0;
    // Moving the count is enough: generate formats anew once the line number differs.
    generated += count;
    return count;
}

void serialSetBaud(uint32_t baud) {
    if (kind == Kind::File || kind == Kind::Live) serialLineSetBaud(baud);
}

uint64_t serialGeneratorPosition() {
    return generated;
}

void serialGeneratorResume(uint64_t position) {
    generated = position;
    // The kept line may bear the same number with another stamp, so it is dropped. serialOpen
    // zeroes the generator's position, so resuming comes after it.
    formattedLine = ~0ull;
}
