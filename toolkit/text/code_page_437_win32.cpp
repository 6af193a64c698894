#include "toolkit/text/code_page_437.h"

// Lean: the full header defines a type named byte.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

namespace {

// The short (8.3) form of path; empty when the system gives none.
std::wstring shortPathOf(const std::wstring& path) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length =
            GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

}  // namespace

bool NarrowPath(const std::wstring& path, std::string& bytes) {
    if (NarrowText(path, bytes)) return true;
    std::wstring shortPath = shortPathOf(path);
    std::string shortBytes;
    if (shortPath.empty() || !NarrowText(shortPath, shortBytes)) return false;
    bytes = shortBytes;
    return true;
}
