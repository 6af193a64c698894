#pragma once
// The emulated board's clock, in nanoseconds, which the logger's capture, the generator and
// the line's arrival times all run on: the system's steady clock, moved on where a board kept
// in a file (board_image.h) goes on from where its last run left it. Reading it is safe inside
// a signal handler and from any thread.
#include <cstdint>

uint64_t boardClockNs();
// The board's clock and the calendar clock (nanoseconds since 1970), read together.
struct BoardClockReading {
    uint64_t boardNs;
    int64_t calendarNs;
};
BoardClockReading boardClockRead();
// Sets the clock on from a reading of an earlier run: as far past it as the calendar has moved
// since (not back when the calendar has). Before anything reads the clock in this run.
void boardClockResume(const BoardClockReading& earlier);
