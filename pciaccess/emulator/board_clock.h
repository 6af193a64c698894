#pragma once
// The emulated board's clock, in nanoseconds: the steady clock of the system, which the
// logger's capture, the generator and the line's arrival times all run on. Safe inside a
// signal handler and from any thread.
#include <cstdint>

uint64_t boardClockNs();
