#pragma once
// Code page 437, the PC's own characters and the tools' byte strings: each byte's glyph, for
// a terminal that speaks UTF-8 (every byte has a visible glyph, so nothing on the screen can
// ever reach the terminal as a control byte or an escape sequence), and the tools' texts to
// and from the UTF-16 of the Windows API.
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

// To and from UTF-16, as Windows itself converts code page 437: bytes 0..127 are ASCII,
// 128..255 the code page's letters, box drawing and shades.
std::wstring WideText(const std::string& bytes);
// A character code page 437 lacks becomes '?'; the result is false when that happened.
bool NarrowText(const std::wstring& text, std::string& bytes);
// Windows: a path as the tools spell it: in code page 437, or by its short (8.3) name when
// it holds a character the code page lacks and the volume keeps one. False when neither
// spells it; bytes then has '?' for each character the code page lacks.
bool NarrowPath(const std::wstring& path, std::string& bytes);
