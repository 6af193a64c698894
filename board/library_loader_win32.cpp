// The access library on Windows: PCIAccessDll.dll, the board maker's. The libraries it needs
// in turn come from its own directory and the system's.
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "board/library_loader.h"
#include "board/library_permissions_win32.h"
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
// Windows' installer service, which owns the system's own files.
const wchar_t* const TrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

using Sid = std::vector<BYTE>;

Sid copied(PSID account) {
    const BYTE* bytes = static_cast<const BYTE*>(account);
    return Sid(bytes, bytes + GetLengthSid(account));
}

// The account this program runs as, an administrator's now; empty when the system does not say.
Sid ownAccount() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    Sid self;
    if (GetTokenInformation(token, TokenUser, user, sizeof user, &size))
        self = copied(reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
    CloseHandle(token);
    return self;
}

// The accounts that may change what the library runs: the administrators, the system itself,
// the installer service, and the account the tool runs as (elevated, an administrator). Any
// other account or group that may write a place, or owns it (an owner may always change its
// permissions), could have put a library of its own there.
const std::vector<Sid>& trustedAccounts() {
    static const std::vector<Sid> accounts = [] {
        std::vector<Sid> known;
        for (WELL_KNOWN_SID_TYPE type : {WinBuiltinAdministratorsSid, WinLocalSystemSid}) {
            Sid sid(SECURITY_MAX_SID_SIZE);
            DWORD size = static_cast<DWORD>(sid.size());
            if (CreateWellKnownSid(type, nullptr, sid.data(), &size)) known.push_back(sid);
        }
        PSID installer = nullptr;
        if (ConvertStringSidToSidW(TrustedInstaller, &installer))
            known.push_back(copied(installer));
        LocalFree(installer);
        Sid self = ownAccount();
        if (!self.empty()) known.push_back(self);
        return known;
    }();
    return accounts;
}

bool trusted(PSID account) {
    for (const Sid& sid : trustedAccounts()) {
        if (EqualSid(account, const_cast<BYTE*>(sid.data()))) return true;
    }
    return false;
}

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
    return (allowed->Mask & ReplaceRights) != 0 && !trusted(const_cast<DWORD*>(&allowed->SidStart));
}

// Who may change what is at path (OthersMayReplace). Permissions that cannot be read tell
// nothing, and so do not make it safe.
PlaceCheck accessOf(const std::wstring& path) {
    PlaceCheck check{narrowed(path), PlaceAccess::OwnersOnly, {}};
    PSID owner = nullptr;
    PACL permissions = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &permissions, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        check.access = PlaceAccess::Unknown;
        check.why = FileErrorText(static_cast<int>(error));
        return check;
    }
    if (OthersMayReplace(owner, permissions)) check.access = PlaceAccess::OthersCanWrite;
    LocalFree(descriptor);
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

// Other accounts may when one owns it, when an entry of its permissions lets them, or when it
// has no permissions at all (everybody may do everything).
bool OthersMayReplace(PSID owner, PACL permissions) {
    bool writable = permissions == nullptr || owner == nullptr || !trusted(owner);
    for (WORD i = 0; !writable && i < permissions->AceCount; ++i) {
        void* entry = nullptr;
        writable = GetAce(permissions, i, &entry) && grantsReplace(static_cast<ACE_HEADER*>(entry));
    }
    return writable;
}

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
