#pragma once
// rxlogctl's command line: one command with its argument, and the options --json, --wait,
// --help and --version, which may stand before or after the command. Only words starting
// with "--" are options (until a lone "--"), so "-" and negative numbers are arguments.
#include <cstdint>
#include <string>
#include <vector>

// How long --wait without a number waits for the board.
inline constexpr int64_t DefaultWaitMs = 60000;

struct CtlRequest {
    std::string command;                // status, baud, mode, copy, reset or save
    std::vector<std::string> operands;  // the command's TEXT or FILE
    bool json = false;
    bool help = false;
    bool version = false;
    int64_t waitMs = 0;  // how long to wait while another program has the board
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
