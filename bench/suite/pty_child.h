#pragma once
// A program run on a pseudo-terminal of its own, as a user runs it in a terminal window of
// 80 x 25: the suite types keys into it, and counts and times what it draws.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

using SuiteClock = std::chrono::steady_clock;

struct PtyChild {
    pid_t pid = -1;
    int master = -1;
    // The program switched the cursor keys to their application form (ESC O A and so on),
    // as a terminal would have noted; the last bytes drawn are kept to see a switch that
    // straddles two reads.
    bool applicationCursorKeys = false;
    std::string recent;
};

// What the program drew in one burst of output.
struct PtyBurst {
    size_t bytes = 0;
    std::string text;
    SuiteClock::time_point last;  // when its last byte arrived
};

// Starts command[0] (a path) with its arguments in directory, on a new 80 x 25
// pseudo-terminal that becomes its controlling terminal and its standard input, output and
// error. Its environment holds only PATH, HOME, TERM=xterm-256color and the given
// "NAME=value" settings, so the user's own settings (LESS, for one) play no part.
PtyChild ptyChildStart(const std::vector<std::string>& command, const std::string& directory,
                       const std::vector<std::string>& settings);

// Reads what the program draws until it has been quiet for quietMs, waiting up to firstMs
// for the first byte; an empty burst when nothing comes.
PtyBurst ptyChildRead(PtyChild& child, int firstMs, int quietMs);

// Types bytes into the terminal.
void ptyChildType(const PtyChild& child, const std::string& bytes);
// The bytes a terminal sends for a cursor key (final byte 'A' up, 'B' down, 'C' right,
// 'D' left) in the form the program asked for.
std::string ptyCursorKey(const PtyChild& child, char final);

// Waits up to waitMs for the program to end by itself, then kills it; returns its exit
// status, or -1 when it had to be killed or did not end normally.
int ptyChildEnd(PtyChild& child, int waitMs);
