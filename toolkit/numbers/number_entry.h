#pragma once
// Prompts that read one number from a typed line, and the byte helpers of 32-bit values.
//
// Each prompt prints the caller's prompt, then its own hint and "? ", and reads the first
// field of the typed line (a comma ends the field). No prompt refuses an entry: characters
// that are not digits are skipped or end the reading, and a text without digits gives 0.
#include <cstdint>
#include <string>

// "Hxx" hexadecimal, "Bxx" binary (digits counted from the end, separators allowed, the
// last 8 hexadecimal or 32 binary digits kept), anything else a number text.
int32_t InputDecHexBin(const std::string& prompt);
// Hexadecimal by default (only the digits 0-9 and A-F of the entry count), "&Dxx" decimal.
// An empty entry gives 0.
int32_t InputHex32(const std::string& prompt);
int64_t InputHex64(const std::string& prompt);
// As above, but an empty entry sets `empty` to 1 and leaves `value` as it was; any other
// entry sets `empty` to 0 and stores the value read.
void InputHex32Ex(const std::string& prompt, int32_t& value, int32_t& empty);
void InputHex64Ex(const std::string& prompt, int64_t& value, int32_t& empty);
// Hexadecimal up to the first character that is not a hexadecimal digit; "&Dxx" decimal.
uint64_t InputHexU64(const std::string& prompt);

// value = b3 x 2^24 + b2 x 2^16 + b1 x 2^8 + b0, each byte taken modulo 256.
void PackBytes(int32_t& value, int32_t b0, int32_t b1, int32_t b2, int32_t b3);
// b0 = bits 0..7, b1 = bits 8..15, b2 = bits 16..23, b3 = bits 24..31 of `value`.
void UnpackBytes(int32_t value, int32_t& b0, int32_t& b1, int32_t& b2, int32_t& b3);
// Exchanges bits 0..15 with bits 16..31.
void SwapHalfWords(int32_t& value);
// Reverses the four bytes.
void SwapByteOrder(int32_t& value);
