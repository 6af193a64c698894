// The file system on Windows, through the wide-character API. Entries carry their own
// attribute bits (read-only 1, hidden 2, system 4, directory 16, archive 32), the same bits
// the PC's listing reports; "." and ".." come as the system lists them, so a drive's root
// has neither. Paths have drive letters and backslashes.
#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/files/file_system.h"
#include "toolkit/text/code_page_437.h"
#include "toolkit/text/system_error.h"
#include "toolkit/text/utf8.h"

const char PathSeparator = '\\';

namespace {

constexpr DWORD PcAttributeBits = 0x3F;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

FileHandle fileOf(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? NoFile : reinterpret_cast<FileHandle>(handle);
}

// The result of a call that fills a buffer of the size it is given and tells the size it
// needs when that is too small.
template <typename Call>
std::wstring sizedText(Call call) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

// A path as the tools spell it (win32_text.h).
std::string narrowPath(const std::wstring& path) {
    std::string bytes;
    NarrowPath(path, bytes);
    return bytes;
}

std::string entryName(const WIN32_FIND_DATAW& entry) {
    std::string name;
    std::string shortName;
    if (NarrowText(entry.cFileName, name) || entry.cAlternateFileName[0] == 0) return name;
    return NarrowText(entry.cAlternateFileName, shortName) ? shortName : name;
}

// The listing pattern for every entry of directory.
std::wstring everyEntryOf(const std::string& directory) {
    bool separated = !directory.empty() && (directory.back() == '\\' || directory.back() == ':');
    return WideText(separated ? directory + "*" : directory + "\\*");
}

// A name may lead to a device rather than a file on a disk: a reserved name (CON, NUL, COM1),
// even with a folder and an extension before and after it ("con.img", which NTFS can hold and
// the selector lists), or a pipe. Such a handle is refused before anything is read or written
// (a console would wait for the user's keys and take them for the file's bytes), with an error
// code of the file layer's own: Windows keeps bit 29 of an error code for the program's
// ("System Error Codes" in Microsoft's documentation).
constexpr DWORD NotAFileError = 0x20000000 | 1;

FileHandle openFile(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
    HANDLE handle = CreateFileW(SystemFileName(name).c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        SetLastError(NotAFileError);
        return NoFile;
    }
    return fileOf(handle);
}

}  // namespace

// Windows' classic path limit (MAX_PATH, 260 characters with the end; 248 for a folder made)
// holds for a program unless the PC has long paths turned on as well as the program's manifest
// ("Maximum Path Length Limitation" in Microsoft's documentation). A full path written after
// "\\?\" goes past it, up to the file system's own limit, but is taken as it is, not tidied:
// so a name whose full path is that long (a short name in a deep folder too) goes as that
// full path, and one that fits stays as typed.
std::wstring SystemFileName(const std::string& name) {
    constexpr size_t FolderLimit = MAX_PATH - 12;
    std::wstring wide = WideText(name);
    std::wstring full = sizedText([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
    });
    if (full.size() < FolderLimit || full.rfind(LR"(\\?\)", 0) == 0 ||
        full.rfind(LR"(\\.\)", 0) == 0)
        return wide;
    if (full.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

std::string ExecutableDirectory() {
    std::wstring exe = sizedText([](wchar_t* buffer, DWORD size) {
        DWORD length = GetModuleFileNameW(nullptr, buffer, size);
        return length == size ? 2 * size : length;  // cut short: ask for more
    });
    size_t separator = exe.rfind(L'\\');
    if (separator == std::wstring::npos) return {};
    // A drive's root keeps its backslash: "E:" alone is whatever folder is current on E:.
    bool driveRoot = separator == 2 && exe[1] == L':';
    return narrowPath(exe.substr(0, driveRoot ? separator + 1 : separator));
}

// Up to and with the first backslash; a network path ("\\server\share") has it among its
// first two characters and no drive root.
std::string RootOfDirectory(const std::string& directory) {
    size_t index = directory.find('\\');
    return index == std::string::npos || index < 2 ? std::string() : directory.substr(0, index + 1);
}

std::string DriveRoot(char letter) {
    return std::string(1, letter) + ":\\";
}

// A name Windows takes for a device (CON, NUL.txt, COM1) has the device's own path as its full
// path ("\\.\NUL"), which says nothing of what was typed: such a name stays as it is. A name
// of blanks alone has no full path, and the system sets no error for it.
std::string FullPath(const std::string& name) {
    std::wstring wideName = WideText(name);
    SetLastError(ERROR_SUCCESS);
    std::wstring full = sizedText([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(wideName.c_str(), size, buffer, nullptr);
    });
    if (full.empty() && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_NAME);
    if (full.empty()) return {};
    return full.rfind(LR"(\\.\)", 0) == 0 ? name : narrowPath(full);
}

std::filesystem::path SystemPath(const std::string& name) {
    return WideText(name);
}

std::string CurrentDirPath() {
    return narrowPath(
        sizedText([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); }));
}

bool ChangeDirectory(const std::string& path) {
    return SetCurrentDirectoryW(WideText(path).c_str()) != 0;
}

bool MakeDirectory(const std::string& path) {
    return CreateDirectoryW(SystemFileName(path).c_str(), nullptr) != 0;
}

void ForEachDirEntry(const std::string& directory, const DirNameFilter& wanted,
                     const DirEntryVisitor& visit) {
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW(everyEntryOf(directory).c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = entryName(entry);
        if (wanted(name) &&
            !visit(name, static_cast<int>(entry.dwFileAttributes & PcAttributeBits)))
            break;
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
}

FileHandle OpenFileForReading(const std::string& name) {
    return openFile(name, GENERIC_READ, ShareAll, OPEN_EXISTING);
}

// A reparse point (a symbolic link or junction) is opened as itself, then refused.
FileHandle OpenFileItselfForReading(const std::string& name) {
    HANDLE file = CreateFileW(WideText(name).c_str(), GENERIC_READ, ShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return NoFile;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return fileOf(file);
    CloseHandle(file);
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return NoFile;
}

bool NoFileOfItsOwnError(int error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_CANT_RESOLVE_FILENAME;
}

bool IsOrdinaryFile(FileHandle file) {
    return GetFileType(handleOf(file)) == FILE_TYPE_DISK;
}

// FILE_APPEND_DATA alone: every write goes to the end of the file, wherever it is by then.
FileHandle OpenFileForAdding(const std::string& file, int64_t& size, std::string& reason) {
    FileHandle added = openFile(file, FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS);
    LARGE_INTEGER held{};
    if (added != NoFile && GetFileSizeEx(handleOf(added), &held)) {
        size = held.QuadPart;
        return added;
    }
    reason = FileErrorText(LastFileError());
    if (added != NoFile) CloseFile(added);
    return NoFile;
}

int64_t FileSizeNow(FileHandle file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handleOf(file), &size) ? size.QuadPart : -1;
}

// CREATE_NEW refuses any name that exists, a symbolic link or junction included, and so
// never writes through one. The new file takes its rights from the folder, as Windows gives
// every new file.
FileHandle CreateNewFile(const std::string& name, const std::string&) {
    return openFile(name, GENERIC_WRITE, 0, CREATE_NEW);
}

bool NameTakenError(int error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

int64_t ReadFromFile(FileHandle file, void* data, size_t size) {
    DWORD got = 0;
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
    return ReadFile(handleOf(file), data, wanted, &got, nullptr) ? got : -1;
}

bool WriteToFile(FileHandle file, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
        if (!WriteFile(handleOf(file), bytes, chunk, &written, nullptr)) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool FlushFileToDisk(FileHandle file) {
    return FlushFileBuffers(handleOf(file)) != 0;
}

bool CloseFile(FileHandle file) {
    return CloseHandle(handleOf(file)) != 0;
}

bool PutFileInPlace(const std::string& from, const std::string& to) {
    return MoveFileExW(SystemFileName(from).c_str(), SystemFileName(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& name) {
    return DeleteFileW(SystemFileName(name).c_str()) != 0;
}

// The system's random source is in bcrypt.dll, which is no known library: imported at
// start-up, Windows would look for it in the program's folder first. It is loaded from the
// system folder alone, when first needed.
bool SystemRandomBytes(void* data, size_t size) {
    using GenRandom = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);
    static const GenRandom genRandom = [] {
        HMODULE library = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        FARPROC entry = library ? GetProcAddress(library, "BCryptGenRandom") : nullptr;
        return reinterpret_cast<GenRandom>(reinterpret_cast<void (*)()>(entry));
    }();
    if (genRandom && genRandom(nullptr, static_cast<PUCHAR>(data), static_cast<ULONG>(size),
                               BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0)
        return true;
    SetLastError(ERROR_GEN_FAILURE);
    return false;
}

int LastFileError() {
    return static_cast<int>(GetLastError());
}

std::string FileErrorText(int error) {
    if (static_cast<DWORD>(error) == NotAFileError) return "Not a regular file.";
    std::string bytes;
    if (NarrowText(Utf8ToWide(SystemErrorText(error)), bytes)) return bytes;
    // A reason in a script code page 437 lacks (Cyrillic, Greek, Chinese) would be question
    // marks: the system's English text says it instead.
    std::string english;
    NarrowText(Utf8ToWide(EnglishSystemErrorText(error)), english);
    return english.empty() ? bytes : english;
}

void FileSizeLimitFailsWrites() {}
