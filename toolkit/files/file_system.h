#pragma once
// The file system as the toolkit and the tools use it: the program's directory, the current
// directory, directory listings with the PC's entry attributes, and the files the tools read
// and write. One back end for each system the tools run on (file_system_posix.cpp,
// file_system_win32.cpp); what the tools do with it stays the same everywhere.
//
// Names and paths are byte strings: on Linux the bytes the file system holds, on Windows the
// names in code page 437, the console's own characters, so that a name shows on the screen and
// is typed as the system spells it. A Windows name with a character that code page 437 lacks
// goes by its short (8.3) name where the volume keeps one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// Entry attributes as the PC's directory listing reports them, one bit each.
inline constexpr int AttrReadOnly = 1;
inline constexpr int AttrHidden = 2;
inline constexpr int AttrSystem = 4;
inline constexpr int AttrVolumeLabel = 8;
inline constexpr int AttrDirectory = 16;
inline constexpr int AttrArchive = 32;

// ---- Paths ------------------------------------------------------------------------------

// The character between a directory and a name: '/' on Linux, '\' on Windows.
extern const char PathSeparator;

// The directory that holds the running executable, without a separator at its end but for a
// drive's root on Windows ("E:\"); empty when the system does not say.
std::string ExecutableDirectory();

// The root that a full directory path lies under: "/" on Linux (whatever the path, even an
// empty one), the drive's root ("C:\") on Windows; empty when there is none (a network path
// without a drive letter).
std::string RootOfDirectory(const std::string& directory);
// The root of the drive with this letter (A..Z): "X:\" on Windows. Linux has one root, "/".
std::string DriveRoot(char letter);
// name as a full path: relative names are taken from the current directory. Empty when there
// is none to take them from (it was removed).
std::string FullPath(const std::string& name);
// Windows back end alone: name as the system's file calls take it, past the classic path
// limit too ("\\?\" and the full path when it is that long).
std::wstring SystemFileName(const std::string& name);
// name as the standard library's file streams and std::filesystem take it.
std::filesystem::path SystemPath(const std::string& name);

// ---- The current directory --------------------------------------------------------------

// The current directory's full path; empty when the system cannot say.
std::string CurrentDirPath();
// Both return false, and change nothing, when the system refuses.
bool ChangeDirectory(const std::string& path);
bool MakeDirectory(const std::string& path);

// ---- Listings ---------------------------------------------------------------------------

// Asked first about every name of a listing; only for a name it wants are the entry's
// attributes worked out and the visitor called.
using DirNameFilter = std::function<bool(const std::string& name)>;
// Called in listing order; returning false ends the listing.
using DirEntryVisitor = std::function<bool(const std::string& name, int attributes)>;

// Every entry of directory ("." for the current one), with its attributes, "." and ".."
// included where the system has them. A directory that cannot be read delivers nothing.
void ForEachDirEntry(const std::string& directory, const DirNameFilter& wanted,
                     const DirEntryVisitor& visit);

// ---- Files ------------------------------------------------------------------------------

// An open file; NoFile when it could not be opened.
using FileHandle = intptr_t;
inline constexpr FileHandle NoFile = -1;

// An existing file, for reading from its start. The open never waits: a FIFO with nobody
// at its other end opens at once (IsOrdinaryFile tells it from a file).
FileHandle OpenFileForReading(const std::string& name);
// The same for the entry at the name itself: a symbolic link there is not followed, and the
// open fails with an error that NoFileOfItsOwnError recognises.
FileHandle OpenFileItselfForReading(const std::string& name);
// Whether a failure of OpenFileItselfForReading means the name holds no file of its own to
// read: nothing is there, or a link is.
bool NoFileOfItsOwnError(int error);
// Whether the open file is an ordinary file: no directory, device, FIFO or socket.
bool IsOrdinaryFile(FileHandle file);
// Opens file, an ordinary file or nothing yet, for adding to its end: made when missing, never
// cut short, so a second capture goes on after the first. size gets what it held. NoFile,
// with the reason in the system's words, when it cannot be, or when something other than an
// ordinary file is at the name.
FileHandle OpenFileForAdding(const std::string& file, int64_t& size, std::string& reason);
// The size of a file opened by OpenFileForAdding as it is now: after a write that failed
// halfway (a full disk), how much of it reached the file. -1 when the system cannot say.
int64_t FileSizeNow(FileHandle file);
// A new, empty file of our own, for writing: made only when nothing is at the name, not even
// a link, and never through a link. When rightsOf names an ordinary file (never one behind a
// link), the new file is created with that file's permission bits, never wider even for a
// moment, and a program run by the superuser gives it that file's owner and group too;
// otherwise it gets the system's default rights.
FileHandle CreateNewFile(const std::string& name, const std::string& rightsOf = {});
// Whether a failure of CreateNewFile was that the name is taken.
bool NameTakenError(int error);

// Bytes read (up to size), 0 at the end of the file, -1 on a failure.
int64_t ReadFromFile(FileHandle file, void* data, size_t size);
// Writes all of data; false on a failure.
bool WriteToFile(FileHandle file, const void* data, size_t size);
// Puts what was written on the disk.
bool FlushFileToDisk(FileHandle file);
bool CloseFile(FileHandle file);
// Puts file from in the place of file to, in one step, on the disk when it returns (the
// folder that holds to is synced after the rename, or the move is written through): to is
// either the old file or the new one, whatever happens, a power cut included. A folder the
// program may write but not read cannot be synced: once the rename is done the file is in
// place, and that is success.
bool PutFileInPlace(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& name);

// Fills data with bytes from the system's random source, which nobody can predict; false,
// with the system's error set, when it gives none.
bool SystemRandomBytes(void* data, size_t size);

// The system's code of the last failure of the calls above, and its text in the system's
// words (SystemErrorText, in code page 437 on Windows).
int LastFileError();
std::string FileErrorText(int error);

// Called first thing by every program that writes files: from then on a file-size limit
// fails a write (EFBIG, reported like any failed write) instead of ending the program in the
// middle of a capture. The save reads the whole log out before it writes the file, and the
// emulated board's trace is written all along. Windows has no such limit: nothing to do.
void FileSizeLimitFailsWrites();
