// A link planted at the board file's name (a symbolic link or junction: the reparse point
// itself is opened and refused), a hard link to another file, a directory or a device is never
// read as a board.
#include <windows.h>

#include <algorithm>

#include "pciaccess/emulator/board_file.h"
#include "pciaccess/platform/host_system.h"
#include "toolkit/text/utf8.h"

namespace {

// Why the file just opened may not be used, or empty when it may.
std::string refusal(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK) return "a pipe or a device, not a file";
    if (!GetFileInformationByHandle(file, &info)) return lastSystemError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a link (a reparse point)";
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "a directory";
    if (info.nNumberOfLinks > 1) return "a hard link: the file has another name";
    return {};
}

bool writeAll(HANDLE file, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        DWORD n = 0;
        DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(file, bytes.data() + done, wanted, &n, nullptr) || n == 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

BoardFileRead boardFileRead(const std::string& path, size_t limit, std::string& bytes,
                            std::string& reason) {
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return BoardFileRead::Missing;
        reason = lastSystemError();
        return BoardFileRead::Refused;
    }
    reason = refusal(file);
    bytes.assign(limit + 1, '\0');
    size_t got = 0;
    while (reason.empty() && got < bytes.size()) {
        DWORD n = 0;
        DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1 << 20));
        if (!ReadFile(file, bytes.data() + got, wanted, &n, nullptr)) reason = lastSystemError();
        if (n == 0) break;
        got += n;
    }
    CloseHandle(file);
    bytes.resize(got);
    return reason.empty() ? BoardFileRead::Read : BoardFileRead::Refused;
}

bool boardFileWrite(const std::string& path, const std::string& bytes, std::string& reason) {
    std::wstring fresh = Utf8ToWide(path + ".new");
    // CREATE_ALWAYS on a reparse point opened as itself replaces the link, not its target.
    HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool written = file != INVALID_HANDLE_VALUE && writeAll(file, bytes) && FlushFileBuffers(file);
    if (!written) reason = lastSystemError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (written && MoveFileExW(fresh.c_str(), Utf8ToWide(path).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (written) reason = lastSystemError();
    DeleteFileW(fresh.c_str());
    return false;
}
