/*
 * Decodes one character in a single pass: the lead byte sets the length, each continuation byte
 * adds six bits, and the finished value is checked last.
 */
#include "tests/support/utf8_model.h"

#include <cstdint>

Utf8Character utf8CharacterAt(const std::string& text, size_t pos) {
    constexpr Utf8Character None{0, 0};
    auto lead = static_cast<uint8_t>(text[pos]);
    if (lead < 0x80) return {1, lead};
    size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || pos + length > text.size()) return None;
    char32_t codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        auto next = static_cast<uint8_t>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return None;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    // Indexed by length: a value below its entry would have fit a shorter form, as C0 80 decodes
    // to 0, under 0x80.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = codePoint >= smallest[length] && codePoint <= 0x10FFFF &&
                 (codePoint < 0xD800 || codePoint > 0xDFFF);
    return valid ? Utf8Character{length, codePoint} : None;
}
