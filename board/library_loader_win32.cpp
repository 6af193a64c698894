// The access library on Windows: PCIAccessDll.dll, the board maker's. The libraries it needs
// in turn come from its own directory and the system's.
#include <windows.h>
// after windows.h
#include <aclapi.h>

#include <string>
#include <vector>

#include "board/library_loader.h"
#include "board/library_trust.h"
#include "toolkit/files/file_system.h"
#include "toolkit/files/program_directory.h"
#include "toolkit/text/code_page_437.h"

namespace {

const char* const LibraryFile = "PCIAccessDll.dll";

// Rights that let an account put another file in the place of the library: writing or
// deleting it, adding to or deleting in its folder, changing who may do so.
constexpr ACCESS_MASK ReplaceRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD |
                                      DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                      GENERIC_ALL;
// The accounts that are not administrators, as the permissions name them.
constexpr WELL_KNOWN_SID_TYPE OtherAccounts[] = {WinWorldSid, WinAuthenticatedUserSid,
                                                 WinBuiltinUsersSid, WinInteractiveSid};

std::string narrowed(const std::wstring& path) {
    std::string shown;
    NarrowText(path, shown);
    return shown;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether the tool runs with an administrator's full rights.
bool elevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    bool full = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                elevation.TokenIsElevated;
    CloseHandle(token);
    return full;
}

// Whether an entry of the permissions lets one of the other accounts replace the object.
// (Entries that only pass on to what the folder will hold do not apply to it.)
bool grantsReplace(const ACE_HEADER* entry) {
    if (entry->AceType != ACCESS_ALLOWED_ACE_TYPE || (entry->AceFlags & INHERIT_ONLY_ACE) != 0)
        return false;
    const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & ReplaceRights) == 0) return false;
    for (WELL_KNOWN_SID_TYPE account : OtherAccounts) {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD sidSize = sizeof sid;
        if (CreateWellKnownSid(account, nullptr, sid, &sidSize) &&
            EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid))
            return true;
    }
    return false;
}

// Who may change what is at path: accounts that are no administrators may when an entry of
// its permissions lets them, or when it has no permissions at all (everybody may do
// everything). Permissions that cannot be read tell nothing, and so do not make it safe.
PlaceCheck accessOf(const std::wstring& path) {
    PlaceCheck check{narrowed(path), PlaceAccess::OwnersOnly, {}};
    PACL permissions = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, &permissions, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        check.access = PlaceAccess::Unknown;
        check.why = FileErrorText(static_cast<int>(error));
        return check;
    }
    bool writable = permissions == nullptr;
    for (WORD i = 0; !writable && i < permissions->AceCount; ++i) {
        void* entry = nullptr;
        writable = GetAce(permissions, i, &entry) && grantsReplace(static_cast<ACE_HEADER*>(entry));
    }
    LocalFree(descriptor);
    if (writable) check.access = PlaceAccess::OthersCanWrite;
    return check;
}

// A drive's root keeps its backslash: "E:" alone is whatever folder is current on E:.
std::wstring folderOf(const std::wstring& path) {
    size_t separator = path.rfind(L'\\');
    if (separator == std::wstring::npos) return path;
    bool driveRoot = separator == 2 && path[1] == L':';
    return path.substr(0, driveRoot ? separator + 1 : separator);
}

// The file's own path, behind any link.
std::wstring realPath(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), MAX_PATH, 0);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, buffer.data(), length + 1, 0);
    }
    CloseHandle(file);
    if (length == 0) return path;
    std::wstring real(buffer.data(), length);
    // The system names it \\?\C:\... or \\?\UNC\server\share\... (a network folder).
    const std::wstring longPath = LR"(\\?\)";
    const std::wstring network = LR"(\\?\UNC\)";
    if (real.rfind(network, 0) == 0) return LR"(\\)" + real.substr(network.size());
    return real.rfind(longPath, 0) == 0 ? real.substr(longPath.size()) : real;
}

// The rule for loading the library as an administrator (library_trust.h), applied to the
// library file, the folder it is named in and the folder it really lives in (behind a link).
// Returns the refusal, or empty.
std::string refusalFor(const std::wstring& library) {
    if (!elevated()) return {};
    std::wstring file = realPath(library);
    return LibraryRefusal("an administrator",
                          {accessOf(file), accessOf(folderOf(file)), accessOf(folderOf(library))});
}

HMODULE load(const std::wstring& path, DWORD search) {
    // A library that is missing, broken or built for another processor ends in the tool's own
    // line, not in a message box of the system's.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, search);
    SetThreadErrorMode(previousMode, nullptr);
    return library;
}

}  // namespace

// Beside the executable first, then the system directory.
void* LoadAccessLibrary(std::string& refusal) {
    std::wstring besideUs = WideText(ProgramFilePath(LibraryFile));
    if (ProgramDirectory().empty() || !exists(besideUs))
        return load(WideText(LibraryFile), LOAD_LIBRARY_SEARCH_SYSTEM32);
    refusal = refusalFor(besideUs);
    if (!refusal.empty()) return nullptr;
    return load(besideUs, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void* LibraryEntryPoint(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}
