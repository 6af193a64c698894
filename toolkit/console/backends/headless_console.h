#pragma once
// A console back end without a terminal, for tests and benchmarks: keys are scripted in
// advance on a virtual clock (sleeps take no real time) and the screen is read back cell
// by cell.
#include <cstdint>
#include <string>

// Installs the headless back end and resets the console and the virtual clock to 0.
void headlessOpen();

// Schedules a key string (one byte, or 255 and a scan code) to arrive at virtual time
// atMs; without a time it arrives at once. Several key strings may be given in one text
// (headlessType types each byte as one key).
void headlessKey(const std::string& keyString, int64_t atMs = -1);
void headlessType(const std::string& text, int64_t atMs = -1);

// Schedules raw terminal input to arrive at virtual time atMs (at once without a time);
// the terminal's key decoder turns it into keys, on the virtual clock.
void headlessInput(const std::string& bytes, int64_t atMs = -1);

int64_t headlessNow();
// Keys (and raw inputs) scheduled and not yet delivered to the console's key queue.
int headlessPendingKeys();
int headlessBeeps();
// The shade last set for a colour number as red * 65536 + green * 256 + blue, or -1.
int headlessPalette(int colour);
// How many times the back end was asked to bring the display up to date.
int headlessPresents();

// Reading the screen back (rows and columns 1-based).
std::string headlessRow(int row);  // the row's bytes, full width
std::string headlessText(int row, int column, int length);
int headlessFg(int row, int column);
int headlessBg(int row, int column);
int headlessCursorRow();
int headlessCursorCol();
bool headlessCursorVisible();

// For death tests: when the process ends, what the console had the back end show after the
// display was closed (the lines kept by consolePrintKept, once consoleExit ended the
// program) goes to stderr, each line followed by a line feed.
void headlessShowKeptLinesAtExit();

// For death tests: when the process ends, the screen's rows (trailing blanks cut) and then
// "cursor <row>,<column>" go to stderr, where EXPECT_EXIT can match them.
void headlessShowScreenAtExit();

// A wait for a key that no script will ever deliver fails the test instead of hanging:
// past this much virtual time without a pending key the back end throws.
void headlessSetStallLimit(int64_t ms);
