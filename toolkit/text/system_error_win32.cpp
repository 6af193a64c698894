#include "toolkit/text/system_error.h"

#include <windows.h>

#include "toolkit/text/utf8.h"

namespace {

// The system's text in the language given (0: the user's), without its line end; empty when
// the system has none in that language.
std::wstring messageText(int error, DWORD language) {
    wchar_t* message = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), language, reinterpret_cast<wchar_t*>(&message), 0,
        nullptr);
    std::wstring text = length > 0 ? std::wstring(message, length) : std::wstring();
    LocalFree(message);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

}  // namespace

std::string SystemErrorText(int error) {
    std::wstring text = messageText(error, 0);
    return text.empty() ? "error " + std::to_string(error) : WideToUtf8(text);
}

std::string EnglishSystemErrorText(int error) {
    return WideToUtf8(messageText(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
}
