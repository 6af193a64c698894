#pragma once
// One driver of the board's register window at a time. The window's index and data bytes
// are one shared cursor, so two programs driving it together would corrupt each other's
// operations: rxlog, boardtool and rxlogctl each hold the board's lock for as long as they
// have the board open. The lock is an exclusive lock on a file named after the board's
// identifiers, in a directory every account using the board reaches: the one RXLOG_LOCK_DIR
// names, else the system's lock directory. The tools keep it themselves, so it works the
// same whatever access library opens the board.
#include <cstdint>
#include <string>

#include "board/lock_file.h"

// "rxlog-board-1172-5680.lock" in the lock directory.
std::string BoardLockPath();
// Takes the board's lock, unless this program holds it already. InUse: another program has
// the board, and reason gives the lock file; Failed: reason gives the lock file and why it
// could not be used. Either reason ends in " (owned by <account>)" when the lock file
// belongs to another account, which may be the one keeping the tools from the board.
LockAttempt LockBoard(std::string& reason);
// LockBoard, tried again every few milliseconds for up to waitMs while another program has
// the board; returns as soon as the lock is taken, else the last attempt's outcome.
LockAttempt WaitForBoardLock(int64_t waitMs, std::string& reason);
// Lets the next program have the board.
void UnlockBoard();
