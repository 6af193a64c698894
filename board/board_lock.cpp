#include "board/board_lock.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "board/board_open.h"
#include "toolkit/files/file_system.h"
#include "toolkit/files/program_arguments.h"
#include "toolkit/files/program_directory.h"

namespace {

constexpr auto RetryInterval = std::chrono::milliseconds(10);

// A relative RXLOG_LOCK_DIR is the user's, taken from where the tool was started: two copies
// of the tools in different folders, started with the same setting, take the same lock.
std::string lockDirectory() {
    std::string chosen = EnvironmentSetting("RXLOG_LOCK_DIR");
    if (chosen.empty()) return SystemLockDirectory();
    if (!SystemPath(chosen).is_relative() || StartingDirectory().empty()) return chosen;
    return StartingDirectory() + PathSeparator + chosen;
}

// " (owned by alice)" when another account made the lock file, else empty.
std::string ownerNote(const std::string& path) {
    std::string owner = OtherOwnerOf(path);
    return owner.empty() ? owner : " (owned by " + owner + ")";
}

}  // namespace

std::string BoardLockPath() {
    char name[40];
    std::snprintf(name, sizeof name, "rxlog-board-%04x-%04x.lock",
                  static_cast<unsigned>(BoardVendorId), static_cast<unsigned>(BoardDeviceId));
    return lockDirectory() + PathSeparator + name;
}

LockAttempt LockBoard(std::string& reason) {
    return WaitForBoardLock(0, reason);
}

// The lock file's path and its owner's name are looked up once, not on every retry.
LockAttempt WaitForBoardLock(int64_t waitMs, std::string& reason) {
    if (lockDirectory().empty()) {
        reason = "no folder for the board's lock file: the system names none (RXLOG_LOCK_DIR)";
        return LockAttempt::Failed;
    }
    const std::string path = BoardLockPath();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    LockAttempt attempt = TryLockFile(path, reason);
    while (attempt == LockAttempt::InUse && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(RetryInterval);
        attempt = TryLockFile(path, reason);
    }
    if (attempt == LockAttempt::InUse) reason = path;
    if (attempt != LockAttempt::Taken) reason += ownerNote(path);
    return attempt;
}

void UnlockBoard() {
    DropLockFile();
}
