// The log and the trace are written only into a plain file of their own (the trace also into
// a pipe): a link planted at their name (a symbolic link or junction, followed by no one here:
// the reparse point itself is opened and refused), a hard link to another file, a directory
// or a device all leave the file unopened, so that no line can be redirected into a file
// someone else chose.
#include <windows.h>

#include "pciaccess/platform/append_file.h"
#include "pciaccess/platform/host_system.h"
#include "toolkit/text/system_error.h"
#include "toolkit/text/utf8.h"

namespace {

// Why the file just opened may not take the library's lines, or empty when it may.
std::string refusal(HANDLE file, bool pipeAllowed) {
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD type = GetFileType(file);
    if (pipeAllowed && type == FILE_TYPE_PIPE) return "";
    if (type != FILE_TYPE_DISK) return "is a pipe or a device, not a file";
    if (!GetFileInformationByHandle(file, &info)) return lastSystemError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "is a link (a reparse point), not a plain file";
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "is a directory";
    if (info.nNumberOfLinks > 1) return "has further names (hard links), not a file of its own";
    return "";
}

}  // namespace

AppendFile appendFileOpen(const std::string& path, bool pipeAllowed, std::string& reason) {
    // Write access, not append access alone: to a pipe, append access means something else.
    HANDLE file =
        CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = lastSystemError();
        return NoAppendFile;
    }
    reason = refusal(file, pipeAllowed);
    if (reason.empty()) return reinterpret_cast<AppendFile>(file);
    CloseHandle(file);
    return NoAppendFile;
}

// Each write goes to the end of the file as it is then, as an append-only handle would write:
// the offset of all ones says so (a pipe has no offset).
void appendFileWrite(AppendFile file, const char* bytes, size_t length) {
    OVERLAPPED atTheEnd{};
    atTheEnd.Offset = atTheEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;  // a log that cannot be written has nowhere to report to
    WriteFile(reinterpret_cast<HANDLE>(file), bytes, static_cast<DWORD>(length), &written,
              &atTheEnd);
}

void appendFileClose(AppendFile file) {
    CloseHandle(reinterpret_cast<HANDLE>(file));
}
