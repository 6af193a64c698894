#pragma once
// Number and text formatting into a caller's buffer, usable inside a signal handler (no
// allocation, no locale, no stdio). Each function returns the position after what it wrote.
#include <cstdint>

char* appendText(char* out, const char* text);
// Upper-case hexadecimal without prefix, at least minDigits digits.
char* appendHex(char* out, uint64_t value, int minDigits = 1);
// Decimal in exactly digits digits, zero-padded (higher digits are dropped).
char* appendDecimal(char* out, uint64_t value, int digits);
