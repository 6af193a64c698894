#include "app/rxlogctl/json_text.h"

#include <cstdint>
#include <cstdio>

namespace {

std::string escapedControl(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04X", byte);
    return text;
}

// A byte that is no part of valid UTF-8 as the lone surrogate U+DC80..U+DCFF, the way Python's
// os.fsdecode carries such a byte: os.fsencode gives the very byte back.
std::string escapedStrayByte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\udc%02x", byte);
    return text;
}

// The length of the valid UTF-8 sequence at bytes[at], or 0 when the byte there starts none
// (a stray continuation byte, an overlong form, a surrogate, a code beyond U+10FFFF or a
// sequence cut short).
size_t utf8Length(const std::string& bytes, size_t at) {
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byteAt(at);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > bytes.size()) return 0;
    uint32_t code = lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
        if ((byteAt(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byteAt(at + i) & 0x3F);
    }
    constexpr uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < Smallest[length] || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string JsonString(const std::string& bytes) {
    std::string json = "\"";
    for (size_t at = 0; at < bytes.size();) {
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += static_cast<char>(byte);
        } else if (byte < 0x20) {
            json += escapedControl(byte);
        } else if (byte >= 0x80) {
            size_t length = utf8Length(bytes, at);
            if (length == 0) {
                json += escapedStrayByte(byte);
            } else {
                json += bytes.substr(at, length);
                at += length;
                continue;
            }
        } else {
            json += static_cast<char>(byte);
        }
        ++at;
    }
    return json + "\"";
}
