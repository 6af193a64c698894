#pragma once
// The serial line the emulated board's receive logger listens to, chosen by
// PCIACCESS_EMU_SERIAL:
//   generator  (the default) readable, timestamped text lines of 64 bytes each, such as
//              "14:03:27.512 RX line 0000042: emulated board, generator source" + CR LF,
//              stamped with the local time of day at which the line's first byte arrives
//   none       a silent line
//   a path     a real serial line or a file (serial_line.h): on Linux a tty device, a
//              pseudo-terminal, a FIFO or a file, on Windows a COM port (COM3) or a file
// The generator and a file have no pace of their own: the logger pulls their bytes at the
// rate its divisor sets. A live line (anything but a file) keeps its own pace: its thread
// queues each byte with the time it arrived (arrival_queue.h), and the logger takes what has
// arrived. The logger pulls bytes from here inside the fault handler: everything but opening
// and closing is async-signal-safe.
#include <cstddef>
#include <cstdint>
#include <string>

bool serialOpen(const std::string& source, std::string& reason);
void serialClose();
// Whether the source is a live line, heard by a thread of its own.
bool serialIsLive();
// A live line: how many bytes have arrived by byNs and not been received or discarded yet.
uint64_t serialArrived(uint64_t byNs);
// Up to max bytes that the line has delivered (for a live line, no more than have arrived);
// firstByteNs is the clock time at which the
// first of them arrived and nsPerByte the time each byte takes on the line.
size_t serialReceive(uint8_t* buffer, size_t max, uint64_t firstByteNs, uint64_t nsPerByte);
// Skips up to count bytes without producing them; returns how many were skipped (the
// generator and a live line's queue can; a file's bytes have to be read).
uint64_t serialDiscard(uint64_t count);
// Follows the logger's baud rate where the line has one (a tty).
void serialSetBaud(uint32_t baud);
// How many bytes the generator has sent: its lines go on numbered from there when a board is
// carried into the next run.
uint64_t serialGeneratorPosition();
void serialGeneratorResume(uint64_t position);
