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

// The path by its short name; for a file not made yet, its folder's short name and the new
// name, which has to be spelt as it is.
std::wstring shortOrNewPath(const std::wstring& path) {
    std::wstring shortPath = shortPathOf(path);
    size_t separator = path.find_last_of(L"\\/");
    if (!shortPath.empty() || separator == std::wstring::npos) return shortPath;
    std::wstring folder = shortPathOf(path.substr(0, separator + 1));
    if (folder.empty()) return folder;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += path[separator];
    return folder + path.substr(separator + 1);
}

}  // namespace

bool NarrowPath(const std::wstring& path, std::string& bytes) {
    if (NarrowText(path, bytes)) return true;
    std::wstring shortPath = shortOrNewPath(path);
    std::string shortBytes;
    if (shortPath.empty() || !NarrowText(shortPath, shortBytes)) return false;
    bytes = shortBytes;
    return true;
}
