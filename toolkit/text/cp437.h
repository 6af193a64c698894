#pragma once
// The console's bytes as the PC draws them (code page 437), for a terminal that speaks
// UTF-8: every byte has a visible glyph, so nothing on the screen can ever reach the
// terminal as a control byte or an escape sequence.
#include <cstdint>
#include <string>

// The UTF-8 text of the byte's glyph: 0 is a blank, 1..31 and 127 the PC's pictures
// (smileys, card suits, arrows, the house), 128..255 letters, box drawing and shades.
const std::string& cp437Glyph(uint8_t byte);

// The Unicode code point of the byte's glyph (0 is a blank).
char16_t cp437CodePoint(uint8_t byte);

// The byte whose glyph is the given Unicode code point, or -1 when there is none.
// Byte 0 is never returned (the blank is byte 32).
int cp437Byte(char32_t codePoint);
