#pragma once
// UTF-8 as Unicode defines it, written out plainly for the console's fuzz targets to hold
// the decoder and the renderer against.
#include <cstddef>
#include <string>

struct Utf8Character {
    size_t length;  // 0: no well-formed character starts here
    char32_t codePoint;
};

// The well-formed character at pos: no overlong forms, no surrogates, nothing past
// U+10FFFF, no character cut short by the end of the text.
Utf8Character utf8CharacterAt(const std::string& text, size_t pos);
