#pragma once
// rxlogctl's command line: one command with its argument, and the options --json, --wait,
// --help and --version (and follow's own), which may stand before or after the command. Only words
// starting with "--" are options (until a lone "--"), so "-" and negative numbers are arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "app/rxlogctl/follow_capture.h"

// How long --wait without a number waits for the board.
inline constexpr int64_t DefaultWaitMs = 60000;

struct CtlRequest {
    std::string command;                // status, baud, mode, copy, reset, save or follow
    std::vector<std::string> operands;  // the command's TEXT or FILE
    bool json = false;
    bool help = false;
    bool version = false;
    int64_t waitMs = 0;  // how long to wait while another program has the board
    // follow's options; each takes its value as the next word or after "=".
    std::string baud;        // --baud RATE: the rate set first; empty when none is given
    bool reset = false;      // --reset: the write counter reset first
    int64_t forMs = -1;      // --for SECONDS: how long to follow; -1 until interrupted
    int64_t intervalMs = 0;  // --interval SECONDS: the time between polls; 0 adaptive
    // --readout ORDER: oldest-first or ring-order; Undecided to tell it from the data.
    ReadOutOrder readOut = ReadOutOrder::Undecided;
    bool timestamps = false;  // --timestamps: each line begins with its time
};

// Reads the words after the program's name. A usage error gives false and problem says what
// is wrong, in a short sentence.
bool ParseCtlArguments(const std::vector<std::string>& words, CtlRequest& request,
                       std::string& problem);

// Why a baud TEXT is refused (a usage error), or empty when it gives the logger a divisor of
// 1 to 65535. Every command that sets the rate reads its TEXT through this.
std::string BaudRateProblem(const std::string& text);

// The text --help prints.
std::string CtlHelpText();
