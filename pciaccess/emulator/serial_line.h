#pragma once
// A real serial line, or a file standing for one, that the emulated logger listens to: the
// path PCIACCESS_EMU_SERIAL gives when it names neither generator nor none.
//   Linux (serial_line_posix.cpp): a tty device (set raw, and to the logger's baud rate, any
//     rate through termios2 and BOTHER), a pseudo-terminal, a FIFO or a file.
//   Windows (serial_line_windows.cpp): a COM port (COM3 or \\.\COM3; set raw, 8N1 without flow
//     control, and to the logger's baud rate with SetCommState) or a file.
// A file gives its bytes once. The line is read without blocking: what it has not delivered
// yet is simply not there. Reading and setting the rate happen inside the fault handler.
#include <cstddef>
#include <cstdint>
#include <string>

// False with the reason when the path cannot serve; serialLineClose then releases what was
// opened on the way.
bool serialLineOpen(const std::string& path, std::string& reason);
void serialLineClose();
// Up to max bytes that the line has delivered by now.
size_t serialLineRead(uint8_t* buffer, size_t max);
// Follows the logger's baud rate where the line has one; a rate the line refuses leaves the
// one it had.
void serialLineSetBaud(uint32_t baud);
