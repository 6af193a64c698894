#pragma once
// A real serial line, or a file standing for one, that the emulated logger listens to: the
// path PCIACCESS_EMU_SERIAL gives when it names neither generator nor none.
//   Linux (serial_line_posix.cpp): a tty device (set raw, and to the logger's baud rate, any
//     rate through termios2 and BOTHER), a pseudo-terminal, a FIFO or a file.
//   Windows (serial_line_windows.cpp): a COM port (COM3 or \\.\COM3; set raw, 8N1 without flow
//     control, and to the logger's baud rate with SetCommState) or a file.
// A file gives its bytes once, read without blocking at the logger's accesses. Any other line
// is live: it delivers at its own pace, and a thread of its own hears it from
// serialLineListen to serialLineClose. Setting the rate happens inside the fault handler.
#include <cstddef>
#include <cstdint>
#include <string>

// False with the reason when the path cannot serve; serialLineClose then releases what was
// opened on the way.
bool serialLineOpen(const std::string& path, std::string& reason);
// Stops the thread that hears the line, if one does, and closes it.
void serialLineClose();
// Whether the line delivers at its own pace (anything but a file).
bool serialLineIsLive();
// Starts the thread that reads the live line and hands deliver each batch of bytes as soon as
// it has arrived; false with the reason when the thread cannot start. The thread takes no
// signals: they stay with the tool's own thread.
bool serialLineListen(void (*deliver)(const uint8_t* bytes, size_t count), std::string& reason);
// Up to max bytes of a file, from where the last read ended.
size_t serialLineRead(uint8_t* buffer, size_t max);
// Follows the logger's baud rate where the line has one; a rate the line refuses leaves the
// one it had.
void serialLineSetBaud(uint32_t baud);
