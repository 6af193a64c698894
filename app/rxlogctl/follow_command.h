#pragma once
// rxlogctl follow: everything the logger receives, written as it arrives, for as long as the
// capture runs, with exactly what the logger overwrote before it could be read.
//
// The board only gets sequences the menu already gives it: a cheap poll (key R's counter copy
// and the pass's counter read) and, only when the counter moved, the save's read-out of the
// 8192 bytes. What the read-outs give is worked out by follow_capture.h.
#include <cstdint>
#include <string>

#include "app/rxlogctl/ctl_commands.h"

// Follows the logger on the open board into target ("-": standard output) until --for runs
// out or an interrupt comes (held, see ctl_process.h), then puts the mode back. mode is the
// mode byte the menu pass read. The loss lines go to standard error as they happen, the JSON
// events to standard output; the end line and the end event are left in the result.
CtlResult FollowLogger(const CtlRequest& request, uint8_t mode, const std::string& target);
