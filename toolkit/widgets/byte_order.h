#pragma once
// Byte-order reversal of 16-, 32- and 64-bit values, and the short date-and-time text of a
// count of seconds.
#include <cstdint>
#include <string>

uint16_t SwapBytes16(uint16_t value);
uint32_t SwapBytes32(uint32_t value);
uint64_t SwapBytes64(uint64_t value);
void SwapBytes16InPlace(uint16_t& value);
void SwapBytes32InPlace(uint32_t& value);
void SwapBytes64InPlace(uint64_t& value);

// Seconds after 1 January 1970 00:00:00, taken as they are (no time zone), as
// "dd/mm/yy hh:mm"; the seconds are dropped. Earlier times count back from that day.
void TimeStampText(int32_t seconds, std::string& text);
