/*
 * Converts between UTF-8 and UTF-16 in two calls each way: the first only measures, the second
 * fills a string of exactly that length.
 */
#include "pciaccess/platform/windows_text.h"

#include <windows.h>

std::wstring wideText(const std::string& utf8) {
    // The Win32 conversion rejects a length of zero, so empty text returns before it.
    if (utf8.empty()) return {};
    int length = static_cast<int>(utf8.size());
    int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), wideLength);
    return wide;
}

std::string utf8Text(const std::wstring& wide) {
    if (wide.empty()) return {};
    int length = static_cast<int>(wide.size());
    int utf8Length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
}

std::string windowsErrorText(unsigned long code) {
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, 512, nullptr);
    // System messages usually end in a full stop and a line break, which would split a line they
    // are quoted in.
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                          text[length - 1] == L' ' || text[length - 1] == L'.'))
        --length;
    // A code the system has no message for still shows its number.
    if (length == 0) return "error " + std::to_string(code);
    return utf8Text(std::wstring(text, length));
}
