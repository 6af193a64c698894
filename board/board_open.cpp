#include "board/board_open.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/access_binding.h"
#include "board/board_lock.h"
#include "board/board_memory.h"

namespace {

void showOnStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

void endProgram(int status) {
    std::exit(status);
}

}  // namespace

std::array<uint8_t, 256> configImage{};
StartUpFailureWay startUpFailureWay{showOnStandardError, nullptr, endProgram, 1};

namespace {

constexpr uint32_t SetupBlock = 0x1C000;
constexpr int SetupBytes = 16;
constexpr int NotWritten = -1;

// The set-up block's patterns; offsets 3 and 11 are never written.
constexpr int SetupProfiles[3][SetupBytes] = {
    {0x04, 0x15, 0x17, NotWritten, 0x04, 0x12, 0x13, 0x13, 0x04, 0x16, 0x37, NotWritten, 0x04, 0x12,
     0x13, 0x63},
    {0x04, 0x15, 0x17, NotWritten, 0x04, 0x12, 0x13, 0x13, 0x04, 0x16, 0x18, NotWritten, 0x04, 0x12,
     0x13, 0x63},
    {0x04, 0x1D, 0x29, NotWritten, 0x04, 0x1B, 0x1D, 0x29, 0x04, 0x40, 0xD2, NotWritten, 0x04, 0x3E,
     0x40, 0xD2},
};

const char* bindingFailureLine(int32_t result) {
    switch (result) {
        case DllMissingEntryPoint:
            return "InitPcieDllAccess failed - at least a function pointer is null";
        case DllNotLoaded:
            return "InitPcieDllAccess failed - invalid dll handle";
        default:
            return "InitPcieDllAccess failed - check log file for further info";
    }
}

// Lets go of the board after a start-up failure once the board was asked for: the library
// is closed first, and only then may another program take the board.
void closeLibraryAndUnlock() {
    ClosePcieDllAccess();
    UnlockBoard();
}

// Shows the failure, and under it its reason when there is one, waits for a key and ends
// the program (as startUpFailureWay says). What start-up had taken is let go first (letGo,
// when given): this program will not drive the board, so another may while the line is on
// the screen, and no way out of the wait (a key, or Ctrl+C, kill or a hang-up) leaves
// anything behind.
[[noreturn]] void failStartUp(const std::string& line, void (*letGo)(),
                              const std::string& reason = {}) {
    if (letGo) letGo();
    startUpFailureWay.show(line);
    if (!reason.empty()) startUpFailureWay.show(reason);
    if (startUpFailureWay.waitForKey) startUpFailureWay.waitForKey();
    startUpFailureWay.end(startUpFailureWay.exitStatus);
    std::abort();  // an end that returned
}

// Nothing of the library beyond its binding is called before the lock is ours: a program
// that finds the board held unloads the library without a word to it (not even Close), so
// the holder's board is left alone.
void lockBoardForStartUp() {
    std::string reason;
    switch (LockBoard(reason)) {
        case LockAttempt::Taken:
            return;
        case LockAttempt::InUse:
            failStartUp(BoardInUseLine, UnloadPcieDllAccess,
                        "rxlog, boardtool or rxlogctl holds " + reason);
        case LockAttempt::Failed:
            failStartUp(BoardLockFailedLine, UnloadPcieDllAccess, reason);
    }
}

}  // namespace

void ReadConfigImage() {
    pcieDll.ReadWriteConfigSpace(configImage.data(), 256, 0, -1);
}

void SetupBoard(int32_t profile) {
    const int* pattern = SetupProfiles[profile == 1 || profile == 2 ? profile : 0];
    for (int i = 0; i < SetupBytes; ++i) {
        if (pattern[i] != NotWritten)
            BoardStore8(SetupBlock + static_cast<uint32_t>(i), static_cast<uint8_t>(pattern[i]));
    }
}

void OpenPcieBoard() {
    int32_t result = InitPcieDllAccess();
    if (result != 0) failStartUp(bindingFailureLine(result), nullptr, accessLibRefusal);
    lockBoardForStartUp();
    // The library's reason is asked for before closeLibraryAndUnlock lets the library go.
    if (pcieDll.InitPCIAccess(BoardVendorId, BoardDeviceId, 0) != 0)
        failStartUp("Cannot Open Selected Device", closeLibraryAndUnlock, AccessFailureReason());
    void* mapped = nullptr;
    if (pcieDll.Mmap(&mapped, 0, 0) != 0 || !mapped)
        failStartUp("Cannot Map Memory", closeLibraryAndUnlock, AccessFailureReason());
    boardMem = static_cast<uint8_t*>(mapped);
    ReadConfigImage();
    SetupBoard(0);
}

void ClosePcieBoard() {
    if (boardMem) pcieDll.MUnmap(boardMem);
    boardMem = nullptr;
    ClosePcieDllAccess();
    UnlockBoard();
}
