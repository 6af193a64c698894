// The board's lock on Windows: a byte-range lock (LockFileEx) on a file in the folder every
// account on the PC reaches. The system drops it when the process ends, however it ends.
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include "board/lock_file.h"
#include "toolkit/files/file_system.h"
#include "toolkit/text/code_page_437.h"

namespace {

HANDLE lockHandle = INVALID_HANDLE_VALUE;

std::string failure(const std::string& path, DWORD error) {
    return path + ": " + FileErrorText(static_cast<int>(error));
}

// Opening for reading is enough for LockFileEx, so a lock file made by one account serves
// every other. A link planted at the name is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT)
// and then refused, like anything else that is not an ordinary file. No delete sharing: while
// a program has the file open nobody can delete or rename it, so the next program cannot make
// a fresh lock file beside the one held and take the board as well.
HANDLE openLockFile(const std::string& path) {
    return CreateFileW(WideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

bool ordinaryFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
           (information.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The account this program runs as, or nothing when the system does not say.
bool ownAccount(BYTE (&sid)[SECURITY_MAX_SID_SIZE]) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    bool told = GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
                CopySid(SECURITY_MAX_SID_SIZE, sid, reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
    CloseHandle(token);
    return told;
}

// DOMAIN\name, or the account's S-1-5-... form when it has no name.
std::string accountName(PSID account) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use{};
    std::wstring shown;
    if (LookupAccountSidW(nullptr, account, name, &nameSize, domain, &domainSize, &use)) {
        shown = domainSize > 0 ? std::wstring(domain) + L"\\" + name : std::wstring(name);
    } else {
        wchar_t* text = nullptr;
        if (ConvertSidToStringSidW(account, &text)) shown = text;
        LocalFree(text);
    }
    std::string bytes;
    NarrowText(shown, bytes);
    return bytes;
}

}  // namespace

// The machine's ProgramData folder, shared by every account, as the system keeps it: never
// from the environment, which each program's starter may change, so that every program finds
// the same lock file.
std::string SystemLockDirectory() {
    wchar_t* folder = nullptr;
    std::string directory;
    if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder) == S_OK)
        NarrowPath(folder, directory);
    CoTaskMemFree(folder);
    return directory;
}

LockAttempt TryLockFile(const std::string& path, std::string& reason) {
    if (lockHandle != INVALID_HANDLE_VALUE) return LockAttempt::Taken;
    HANDLE file = openLockFile(path);
    if (file == INVALID_HANDLE_VALUE) {
        reason = failure(path, GetLastError());
        return LockAttempt::Failed;
    }
    if (!ordinaryFile(file)) {
        CloseHandle(file);
        reason = path + ": not an ordinary file";
        return LockAttempt::Failed;
    }
    OVERLAPPED start{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
        DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION) return LockAttempt::InUse;
        reason = failure(path, error);
        return LockAttempt::Failed;
    }
    lockHandle = file;
    return LockAttempt::Taken;
}

std::string OtherOwnerOf(const std::string& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(WideText(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                              &owner, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    BYTE self[SECURITY_MAX_SID_SIZE];
    std::string other = ownAccount(self) && EqualSid(owner, self) ? "" : accountName(owner);
    LocalFree(descriptor);
    return other;
}

// Unlocked before it is closed, as the LockFileEx documentation asks: the system lets a closed
// file's locks go only when it gets round to it, and the next program should find the board
// free at once.
void DropLockFile() {
    if (lockHandle == INVALID_HANDLE_VALUE) return;
    OVERLAPPED start{};
    UnlockFileEx(lockHandle, 0, 1, 0, &start);
    CloseHandle(lockHandle);
    lockHandle = INVALID_HANDLE_VALUE;
}
