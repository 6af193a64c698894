// Windows: a symbolic link or junction the user names is followed by the system itself (a
// handle opened through it), and the file it leads to is the one replaced; one that leads
// nowhere yet is followed to the path it names, as on Linux. A folder is
// refused with the system's word for writing over one ("Access is denied."); a device (NUL,
// CON, COM1, also with an extension: NUL.txt) with "Not a regular file.".
#include <windows.h>
// after windows.h
#include <winioctl.h>

#include <cstring>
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

// Links followed one after another before the save gives up, as Linux does (ELOOP).
constexpr int MostLinks = 32;

// The reparse data of the link at path, as FSCTL_GET_REPARSE_POINT gives it; empty when there
// is none to read.
std::string reparseData(const std::wstring& path) {
    HANDLE link = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (link == INVALID_HANDLE_VALUE) return {};
    std::string data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
    DWORD size = 0;
    bool read = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                static_cast<DWORD>(data.size()), &size, nullptr);
    CloseHandle(link);
    data.resize(read ? size : 0);
    return data;
}

std::string followFrom(const std::string& named, std::string& file, int links);

// A link whose target is missing: the save goes to the path it names.
std::string followDangling(const std::wstring& link, std::string& file, int links) {
    std::wstring target = ReparseTarget(link, reparseData(link));
    std::string next;
    if (target.empty() || links >= MostLinks || !NarrowPath(target, next))
        return FileErrorText(ERROR_CANT_RESOLVE_FILENAME);
    std::string full = FullPath(next);
    return followFrom(full.empty() ? next : full, file, links + 1);
}

std::string followFrom(const std::string& named, std::string& file, int links) {
    file = named;
    std::wstring wide = WideText(named);
    if (deviceName(wide)) return "Not a regular file.";
    DWORD attributes = GetFileAttributesW(wide.c_str());
    bool linked =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        if (missing && linked) return followDangling(wide, file, links);
        return missing ? "" : FileErrorText(static_cast<int>(error));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    bool known = disk && GetFileInformationByHandle(handle, &information);
    DWORD error = known ? 0 : GetLastError();
    std::wstring reached = known && linked ? finalPath(handle) : std::wstring();
    CloseHandle(handle);
    if (!disk) return "Not a regular file.";
    if (!known) return FileErrorText(static_cast<int>(error));
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileErrorText(ERROR_ACCESS_DENIED);
    // A link the system went through but cannot name the end of is not replaced blindly.
    if (linked && (reached.empty() || !NarrowPath(reached, file)))
        return FileErrorText(ERROR_CANT_RESOLVE_FILENAME);
    return "";
}

}  // namespace

// The layout of REPARSE_DATA_BUFFER (Microsoft's documentation of it): the tag, the data's
// length and a reserved word, then for a symbolic link the substitute name's offset and length
// and the print name's, its flags, and the names; a junction (mount point) has no flags.
std::wstring ReparseTarget(const std::wstring& link, const std::string& data) {
    auto word = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, data.data() + at, at + 4 <= data.size() ? 4 : 0);
        return value;
    };
    if (data.size() < 16) return {};
    uint32_t tag = word(0);
    size_t names = tag == IO_REPARSE_TAG_SYMLINK ? 20 : tag == IO_REPARSE_TAG_MOUNT_POINT ? 16 : 0;
    size_t offset = word(8) & 0xFFFF;
    size_t length = word(8) >> 16;
    if (names == 0 || names + offset + length > data.size() || length % 2 != 0) return {};
    std::wstring target(length / 2, L'\0');
    std::memcpy(target.data(), data.data() + names + offset, length);
    if (tag == IO_REPARSE_TAG_SYMLINK && (word(16) & SYMLINK_FLAG_RELATIVE) != 0) {
        size_t separator = link.rfind(L'\\');
        return separator == std::wstring::npos ? target : link.substr(0, separator + 1) + target;
    }
    const std::wstring network = LR"(\??\UNC\)";
    const std::wstring local = LR"(\??\)";
    if (target.rfind(network, 0) == 0) return LR"(\\)" + target.substr(network.size());
    return target.rfind(local, 0) == 0 ? target.substr(local.size()) : target;
}

std::string FollowSaveFile(const std::string& named, std::string& file) {
    return followFrom(named, file, 0);
}
