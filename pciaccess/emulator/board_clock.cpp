/*
 * Adds one offset to the steady clock, so board time keeps its pace when the calendar is changed;
 * the calendar only measures the gap between runs.
 */
#include "pciaccess/emulator/board_clock.h"

#include <algorithm>
#include <chrono>

namespace {

int64_t offsetNs = 0;  // the board's clock minus the steady clock

int64_t sinceEpochNs(std::chrono::nanoseconds time) {
    return static_cast<int64_t>(time.count());
}

int64_t steadyNs() {
    return sinceEpochNs(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

uint64_t boardClockNs() {
    return static_cast<uint64_t>(steadyNs() + offsetNs);
}

BoardClockReading boardClockRead() {
    return {boardClockNs(), sinceEpochNs(std::chrono::system_clock::now().time_since_epoch())};
}

void boardClockResume(const BoardClockReading& earlier) {
    int64_t calendarNow = sinceEpochNs(std::chrono::system_clock::now().time_since_epoch());
    int64_t elapsed = std::max<int64_t>(0, calendarNow - earlier.calendarNs);
    // Board time 500 read at calendar 1000 and resumed at 1300 gives 800; subtracting the steady
    // clock cancels what boardClockNs adds.
    offsetNs = static_cast<int64_t>(earlier.boardNs) + elapsed - steadyNs();
}
