/*
 * Converts between UTF-8 and UTF-16 with two calls each way: the first measures, the second fills
 * a string of that size.
 */
#include "toolkit/text/utf8.h"

#include <windows.h>

std::wstring Utf8ToWide(const std::string& utf8) {
    // The API rejects a zero length, so empty text returns before the call.
    if (utf8.empty()) return {};
    int length = static_cast<int>(utf8.size());
    int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), wideLength);
    return wide;
}

std::string WideToUtf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int length = static_cast<int>(wide.size());
    // With an explicit length, no terminating null is counted or written.
    int utf8Length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
}
