// Windows: a symbolic link or junction the user names is followed by the system itself (a
// handle opened through it), and the file it leads to is the one replaced. A folder is
// refused with the system's word for writing over one ("Access is denied."); a device (NUL,
// CON, COM1, also with an extension: NUL.txt) with "Not a regular file.".
#include <windows.h>

#include <vector>

#include "app/rxlogctl/save_file.h"
#include "toolkit/files/file_system.h"
#include "toolkit/text/code_page_437.h"

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path the system reached through handle, without the "\\?\" it puts before it ("\\?\UNC\"
// standing for the "\\" of a network path).
std::wstring finalPath(HANDLE handle) {
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < buffer.size()) break;
        buffer.resize(length + 1);
    }
    std::wstring path(buffer.data(), length);
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
    return path.rfind(L"\\\\?\\", 0) == 0 ? path.substr(4) : path;
}

// Whether Windows takes the name for a device wherever it stands (CON, NUL.txt, COM1): its
// full path is then the device's, under "\\.\". Some devices cannot even be opened to ask
// (the console, for attributes alone).
bool deviceName(const std::wstring& name) {
    wchar_t full[16];
    DWORD length = GetFullPathNameW(name.c_str(), 16, full, nullptr);
    return length >= 4 && length < 16 && std::wstring(full, 4) == LR"(\\.\)";
}

}  // namespace

std::string FollowSaveFile(const std::string& named, std::string& file) {
    file = named;
    std::wstring wide = WideText(named);
    if (deviceName(wide)) return "Not a regular file.";
    DWORD attributes = GetFileAttributesW(wide.c_str());
    HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return missing ? "" : FileErrorText(static_cast<int>(error));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    bool known = disk && GetFileInformationByHandle(handle, &information);
    DWORD error = known ? 0 : GetLastError();
    bool linked =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    std::wstring reached = known && linked ? finalPath(handle) : std::wstring();
    CloseHandle(handle);
    if (!disk) return "Not a regular file.";
    if (!known) return FileErrorText(static_cast<int>(error));
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileErrorText(ERROR_ACCESS_DENIED);
    if (!reached.empty()) NarrowPath(reached, file);
    return "";
}
