#pragma once
// Letter case as the tools fold it: the bytes a..z alone, whatever the system's locale, so a
// key, a typed number or a file name compares the same on every system and every code page.
#include <string>

// The text with a..z made A..Z; every other byte as it was.
std::string AsciiUpper(std::string text);
