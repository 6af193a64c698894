// Windows hands a console program its command line and environment in UTF-16; the C
// runtime's argv and getenv are the same converted to the ANSI code page, which is not the
// toolkit's code page 437 (café.log would become cafΘ.log). Both are taken from the system's
// UTF-16 instead, and spelt as the file system back end spells a path.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "toolkit/files/program_arguments.h"
#include "toolkit/text/code_page_437.h"
#include "toolkit/text/utf8.h"

bool ProgramArguments(int, char**, std::vector<std::string>& words, std::string& unspelt) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    bool spelt = true;
    words.clear();
    for (int i = 1; wide && i < count; ++i) {
        std::string word;
        if (!NarrowPath(wide[i], word) && spelt) {
            spelt = false;
            unspelt = word;
        }
        words.push_back(word);
    }
    LocalFree(wide);
    return spelt;
}

std::string EnvironmentSetting(const char* name) {
    std::wstring wideName = WideText(name);
    std::wstring value;
    DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    while (needed > value.size()) {
        value.resize(needed);
        needed = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    }
    value.resize(needed);
    std::string bytes;
    NarrowPath(value, bytes);
    return bytes;
}

// A short (8.3) name the back end spelt a path with becomes its long name again.
std::string SystemNameText(const std::string& path) {
    std::wstring wide = WideText(path);
    DWORD needed = GetLongPathNameW(wide.c_str(), nullptr, 0);
    std::wstring full(needed, L'\0');
    DWORD length = needed ? GetLongPathNameW(wide.c_str(), full.data(), needed) : 0;
    return WideToUtf8(length > 0 && length < needed ? full.substr(0, length) : wide);
}
