#pragma once
// The system's side of the board's lock, one back end for each system the tools run on
// (lock_file_posix.cpp, lock_file_win32.cpp): a lock file that every account using the board
// can open, and an exclusive lock on it that the system drops when the process ends, however
// it ends, so a lock never outlives the program that took it.
#include <string>

enum class LockAttempt { Taken, InUse, Failed };

// The directory for lock files when RXLOG_LOCK_DIR names none: one that every account on
// the PC reaches, the same for every program whatever its environment; empty when the system
// does not say.
std::string SystemLockDirectory();
// Opens the lock file at path (making it, readable by every account, when it is missing;
// never through a link, and nothing but an ordinary file) and tries once, without waiting,
// to take its exclusive lock. Taken keeps the file open until DropLockFile (and is the
// answer at once while this process holds the lock); InUse means another process holds it;
// Failed sets reason to the file's path and the system's words.
LockAttempt TryLockFile(const std::string& path, std::string& reason);
// Releases the lock taken by TryLockFile, if any.
void DropLockFile();
// The account that owns the file at path when that is not this program's account: its name,
// or its number when the system has no name for it ("uid 1234"); empty otherwise, and when
// the file cannot be looked at. Any account may make the lock file first and then keep every
// tool from the board, so the messages name it.
std::string OtherOwnerOf(const std::string& path);
