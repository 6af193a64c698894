#pragma once
// The bytes a live serial line has delivered, each with the clock time it arrived, on their
// way from the line's reader thread to the receive logger.
//
// Why a queue between a thread and the logger: the logger runs inside the fault handler, at
// the tool's register accesses, where nothing may lock, allocate or wait; yet a line has to be
// read while the tool sits at a key prompt, or the system's buffer fills, its writer blocks and
// a real tty drops bytes that no counter sees. So a thread reads the line as its bytes come
// and stamps them; the logger takes them at its next access, as a board would have captured
// them meanwhile. One producer (the thread) and one consumer (the handler) share two counters
// and a fixed array: no lock, no allocation, nothing that can wait on either side.
//
// The producer never waits for the consumer either: when the tool leaves the board alone for
// longer than the queue holds, the newest bytes overwrite the oldest, and the consumer counts
// the overwritten ones as received without their values. The logger keeps only the last 8192
// bytes, so the 64 KiB queue loses nothing a read-out could show as long as the producer does
// not deliver 56 KiB more while the handler copies one ring-full (about a second at 460800
// baud, while a copy takes microseconds).
#include <cstddef>
#include <cstdint>

// Empties the queue; neither side may run meanwhile.
void arrivalQueueReset();
// The producer: count bytes that arrived at arrivedNs.
void arrivalQueuePush(const uint8_t* bytes, size_t count, uint64_t arrivedNs);
// The consumer (async-signal-safe): how many bytes arrived by byNs and have not been taken
// or skipped, overwritten ones included.
uint64_t arrivalQueueWaiting(uint64_t byNs);
// Skips the oldest count bytes (no more than are waiting).
void arrivalQueueSkip(uint64_t count);
// Takes the oldest max bytes (no more than are waiting); an overwritten byte reads as 0.
void arrivalQueueTake(uint8_t* buffer, size_t max);
