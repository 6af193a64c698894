#pragma once
// rxlogctl's commands on the open board. Each is one pass of rxlog's menu with one key: the
// counter word and the mode byte read as the pass reads them, then exactly the register
// accesses of the key the command stands for, through the same routines, so the board
// cannot tell the two programs apart.
#include <string>

#include "app/rxlogctl/ctl_arguments.h"

// What a command leaves to be written once the board is closed.
struct CtlResult {
    int exitStatus = 0;  // 0 done, 1 a board or file failure
    std::string output;  // for standard output: the report, or the log's bytes for save -
    std::string error;   // for standard error: the reason of a failure, one line
};

// Where save and follow put the log: "-" for standard output, else a full path (a relative FILE is
// taken from the current directory, so this is worked out before the program changes to
// its own directory). Empty, with the reason in result, when FILE has no full path.
std::string CtlSaveTarget(const CtlRequest& request, CtlResult& result);
// Performs the request's command on the open board; save and follow put the log at target.
CtlResult RunCtlCommand(const CtlRequest& request, const std::string& target);

// The reports on standard output.
std::string StatusReport(uint16_t countWord, uint8_t mode, bool json);
std::string SaveReport(const std::string& file, uint16_t countWord, const std::string& bytes);
