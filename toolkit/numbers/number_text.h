#pragma once
// How the system reads a typed text as a number: one reader for every screen and prompt.
//
// Leading blanks are skipped. "&H", "&O" or "&B" (either case) select hexadecimal, octal or
// binary; "&" followed by anything else reads the rest as octal. Otherwise the text is
// decimal with an optional "+" or "-". Reading stops at the first character that is not a
// digit of the base; a text without digits reads as 0.
#include <cstdint>
#include <string>

// The 64 bits read. Hexadecimal, octal and binary digits beyond 64 bits push the leading
// ones out; a decimal magnitude beyond the unsigned 64-bit range reads as all bits set;
// "-" gives the two's complement of the magnitude. Callers with a 32-bit result keep the
// low 32 bits.
int64_t NumberTextValue(const std::string& text);

// A real number as the baud rate is typed: optional sign, decimal digits, an optional
// fraction and an optional exponent introduced by E or D (either case). A text starting
// with "&H", "&O" or "&B" is read by NumberTextValue as a signed 64-bit integer instead.
// No number gives 0; beyond the range of double precision gives an infinity or 0.
double NumberTextReal(const std::string& text);

// The value of `c` as a digit of `base` (2..16; "A".."F" in either case), or -1.
int DigitValue(char c, int base);
