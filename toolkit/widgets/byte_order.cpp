/*
 * Reverses byte order and formats a count of seconds as a short date. Each wider swap is built
 * from two swaps of half the width, and the in-place forms store the result of the value forms.
 */
#include "toolkit/widgets/byte_order.h"

#include <chrono>
#include <cstdio>

namespace {
constexpr int64_t SecondsPerDay = 86400;
}  // namespace

uint16_t SwapBytes16(uint16_t value) {
    // The shifts work on int, so 0x1234 gives 0x123412 before the cast cuts it to 0x3412.
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t SwapBytes32(uint32_t value) {
    const uint32_t low = SwapBytes16(static_cast<uint16_t>(value));
    const uint32_t high = SwapBytes16(static_cast<uint16_t>(value >> 16));
    // The halves trade places after being swapped: 0x11223344 gives 0x4433 and 0x2211, joined as
    // 0x44332211.
    return (low << 16) | high;
}

uint64_t SwapBytes64(uint64_t value) {
    const uint64_t low = SwapBytes32(static_cast<uint32_t>(value));
    const uint64_t high = SwapBytes32(static_cast<uint32_t>(value >> 32));
    return (low << 32) | high;
}

void SwapBytes16InPlace(uint16_t& value) {
    value = SwapBytes16(value);
}

void SwapBytes32InPlace(uint32_t& value) {
    value = SwapBytes32(value);
}

void SwapBytes64InPlace(uint64_t& value) {
    value = SwapBytes64(value);
}

void TimeStampText(int32_t seconds, std::string& text) {
    using namespace std::chrono;
    // The day is the whole part of the day count, so times before 1970 round down to the
    // previous day and keep a time of day from 00:00 to 23:59.
    int64_t day = seconds / SecondsPerDay;
    int64_t secondOfDay = seconds % SecondsPerDay;
    // Division truncates towards zero: -1 gives day 0 and second -1, corrected to day -1 and
    // 86399, shown as 31/12/69 23:59.
    if (secondOfDay < 0) {
        --day;
        secondOfDay += SecondsPerDay;
    }
    const year_month_day date{sys_days{days{day}}};
    char formatted[32];
    // A 32-bit count stays within the years 1901 to 2038, so the remainder is never negative.
    std::snprintf(formatted, sizeof formatted, "%02u/%02u/%02d %02d:%02d",
                  static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                  static_cast<int>(date.year()) % 100, static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay % 3600 / 60));
    text = formatted;
}
