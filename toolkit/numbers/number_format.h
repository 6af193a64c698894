#pragma once
// Fixed-width number texts for screens laid out in columns: decimal fields padded with
// zeros, blanks or dots, signed fields, binary views of a byte, a fixed-point field, a
// text fitted into a field, and the reading of a short hexadecimal text.
//
// A field too small for its value is filled with "E"; a fixed-point field without a sign
// position shows a negative value as "L"; a text cut to fit ends in "..".
//
// Widths beyond FieldWidthLimit are taken as FieldWidthLimit: past that a field would only
// grow by padding, so a wild width cannot make a routine build a text of gigabytes. The
// limit never drops characters of the value or text itself.
#include <cstdint>
#include <string>

inline constexpr int32_t FieldWidthLimit = 65535;

// Zero-padded decimal; a value of 0 or more that needs more than `width` digits gives
// `width` characters "E". A negative value gives "-" and its last `width` - 1 digits.
std::string DecZeroPadStr(int32_t value, int32_t width);
// The decimal text right-aligned in `width` blanks; a longer text loses its first characters.
std::string DecRightStr(int32_t value, int32_t width);
// "+" or "-" and then exactly `width` digits (zero-padded, leading digits dropped).
std::string DecSignPadStr(int32_t value, int32_t width);
// The decimal text right-aligned after dots; a longer text gives `width` characters "E".
std::string DecDotPadStr(int32_t value, int32_t width);
std::string DecStr(int32_t value);
// The decimal text, with a blank in the sign position for values of 0 and more.
std::string DecSignColStr(int32_t value);
// The low 8 bits as eight "0"/"1" characters, bit 7 first.
std::string BinByteStr(int32_t value);
// The low 8 bits as two groups of four binary digits joined by ".".
std::string BinNibbleStr(int32_t value);
// A field of `intDigits` digits, ".", and `decimals` digits; `flags` may hold "+" and "-"
// (a sign position in front) and "0" (zero padding). Both counts are raised to at least 1
// (and held to FieldWidthLimit); the caller's variables keep the counts the field was built
// with. The value is scaled and rounded exactly, so every digit shown is the value's own.
std::string FixedPointStr(float value, int32_t& intDigits, int32_t& decimals,
                          const std::string& flags);
// Mode 0: `text` left-aligned in `width` blanks, or cut to `width` - 2 characters and "..";
// any other mode gives the empty text.
std::string FitFieldStr(const std::string& text, int32_t width, int32_t mode);
