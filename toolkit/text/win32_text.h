#pragma once
// The tools' byte strings on Windows are code page 437, the console's own characters; the
// Windows API speaks UTF-16. Bytes 0..127 are ASCII, 128..255 the code page's letters, box
// drawing and shades, as Windows itself converts code page 437.
#include <string>

std::wstring WideText(const std::string& bytes);
// A character code page 437 lacks becomes '?'; the result is false when that happened.
bool NarrowText(const std::wstring& text, std::string& bytes);
// A path as the tools spell it: in code page 437, or by its short (8.3) name when it holds a
// character the code page lacks and the volume keeps one. False when neither spells it; bytes
// then has '?' for each character the code page lacks.
bool NarrowPath(const std::wstring& path, std::string& bytes);
