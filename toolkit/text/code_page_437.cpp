/*
 * Converts between single bytes and Unicode through one table built at compile time. Going from
 * byte to character is an index into the table, going back is a linear search. The glyph functions
 * use the whole table, pictures included, while WideText and NarrowText pass 0..127 through
 * unchanged and use the table for the upper half alone. Bytes taken through WideText and then
 * NarrowText therefore come back the same.
 */
#include "toolkit/text/code_page_437.h"

#include <array>

namespace {

// The code point drawn for each byte.
constexpr std::array<char16_t, 256> Glyphs = [] {
    std::array<char16_t, 256> table{};
    constexpr char16_t pictures[32] = {
        0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    constexpr char16_t upper[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
        0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
        0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
        0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
        0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
        0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
        0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
        0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
        0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
        0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
        0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    for (int byte = 0; byte < 256; ++byte) {
        // The test for 127 has to precede the one for ASCII, which would otherwise store the
        // control code itself. Upper bytes are shifted down by 128: byte 196 takes upper[68],
        // 0x2500.
        if (byte < 32)
            table[byte] = pictures[byte];
        else if (byte == 127)
            table[byte] = 0x2302;
        else if (byte < 128)
            table[byte] = static_cast<char16_t>(byte);
        else
            table[byte] = upper[byte - 128];
    }
    return table;
}();

// Three bytes are enough because a char16_t ends at 0xFFFF, and the table holds no surrogates.
// 0x00C7 becomes C3 87, and 0x2500 becomes E2 94 80.
std::string utf8(char16_t codePoint) {
    std::string text;
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return text;
}

}  // namespace

const std::string& cp437Glyph(uint8_t byte) {
    // Built once, on the first call; the returned reference stays valid afterwards, so callers
    // need not copy the string.
    static const std::array<std::string, 256> texts = [] {
        std::array<std::string, 256> all;
        for (int b = 0; b < 256; ++b)
            all[b] = utf8(Glyphs[b]);
        return all;
    }();
    return texts[byte];
}

char16_t cp437CodePoint(uint8_t byte) {
    return Glyphs[byte];
}

int cp437Byte(char32_t codePoint) {
    // Bytes 0 and 32 share the code point 0x0020, so starting at 1 makes a blank give 32. Control
    // codes such as 0x0A give -1, since the table has pictures in their places.
    for (int byte = 1; byte < 256; ++byte) {
        if (Glyphs[byte] == codePoint) return byte;
    }
    return -1;
}

namespace {

// The lower half skips the table so that a line feed stays 0x0A instead of turning into its
// picture, 0x25D9.
wchar_t wideOf(uint8_t byte) {
    return byte < 128 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(cp437CodePoint(byte));
}

// The byte of a character of the upper half, or 0.
uint8_t upperByteOf(wchar_t character) {
    static const std::array<wchar_t, 128> upper = [] {
        std::array<wchar_t, 128> table{};
        for (int byte = 128; byte < 256; ++byte)
            table[static_cast<size_t>(byte - 128)] = wideOf(static_cast<uint8_t>(byte));
        return table;
    }();
    // Matches start at 128, which leaves 0 free to mean that nothing was found.
    for (size_t i = 0; i < upper.size(); ++i) {
        if (upper[i] == character) return static_cast<uint8_t>(128 + i);
    }
    return 0;
}

}  // namespace

// Each byte gives exactly one wide character, so offsets and lengths agree between the two texts.
std::wstring WideText(const std::string& bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (char byte : bytes)
        text += wideOf(static_cast<uint8_t>(byte));
    return text;
}

bool NarrowText(const std::wstring& text, std::string& bytes) {
    bool exact = true;
    bytes.clear();
    bytes.reserve(text.size());
    for (wchar_t character : text) {
        uint8_t byte = character < 128 ? static_cast<uint8_t>(character) : upperByteOf(character);
        // A zero byte is a miss only if the character was not itself zero; a real NUL is kept and
        // counts as exact. The picture 0x263A becomes '?' here, although cp437Byte gives 1 for it.
        if (byte == 0 && character != 0) {
            // The loop carries on after a miss, so bytes ends up as long as text; a surrogate pair
            // becomes two question marks.
            exact = false;
            byte = '?';
        }
        bytes += static_cast<char>(byte);
    }
    return exact;
}
