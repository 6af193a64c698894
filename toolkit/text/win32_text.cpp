/*
 * Converts between code page 437 bytes and UTF-16, with cp437CodePoint as the source for both
 * directions: wideOf reads it forward, upperByteOf searches a table built from it. NarrowPath
 * tries the path as given, then its short name.
 */
#include "toolkit/text/win32_text.h"

// Lean: the full header defines a type named byte.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "toolkit/text/cp437.h"

namespace {

// Bytes below 128 bypass the glyph lookup, which would turn control bytes into pictures and 0 into
// a blank.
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
    for (size_t i = 0; i < upper.size(); ++i) {
        if (upper[i] == character) return static_cast<uint8_t>(128 + i);
    }
    return 0;
}

// The short (8.3) form of path; empty when the system gives none.
std::wstring shortPathOf(const std::wstring& path) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length =
            GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // On success the length leaves out the terminating null, so it is below the buffer size;
        // otherwise it is the size needed, and the loop tries again.
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

}  // namespace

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
        // A null character also yields 0 but is exact, so only a nonzero character with byte 0
        // counts as lacking.
        if (byte == 0 && character != 0) {
            exact = false;
            byte = '?';
        }
        bytes += static_cast<char>(byte);
    }
    return exact;
}

bool NarrowPath(const std::wstring& path, std::string& bytes) {
    if (NarrowText(path, bytes)) return true;
    std::wstring shortPath = shortPathOf(path);
    // Kept apart so that bytes still holds the '?' spelling when the short name fails too.
    std::string shortBytes;
    if (shortPath.empty() || !NarrowText(shortPath, shortBytes)) return false;
    bytes = shortBytes;
    return true;
}
