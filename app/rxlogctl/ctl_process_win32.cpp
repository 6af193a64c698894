// rxlogctl's system side on Windows. The console's control events (Ctrl+C, Ctrl+Break, the
// window closed, log-off, shut-down) come on a thread of their own: while the board is held
// that thread waits, and the program ends once the board is closed.
#include <windows.h>

#include "app/rxlogctl/ctl_process.h"
#include "toolkit/files/file_system.h"

namespace {

volatile LONG holding = 0;
volatile LONG interrupted = 0;
HANDLE interruptEvent = nullptr;  // set with interrupted, for WaitForInterrupt

BOOL WINAPI onControlEvent(DWORD) {
    if (InterlockedCompareExchange(&holding, 0, 0) == 0) return FALSE;  // the system's action
    InterlockedExchange(&interrupted, 1);
    SetEvent(interruptEvent);
    while (InterlockedCompareExchange(&holding, 0, 0) != 0)
        Sleep(10);
    return TRUE;  // ReleaseInterrupts ends the program, unless WaitForInterrupt took it
}

bool writeAll(DWORD which, const std::string& bytes, std::string& reason) {
    HANDLE handle = GetStdHandle(which);
    const char* data = bytes.data();
    size_t length = bytes.size();
    while (length > 0) {
        DWORD chunk = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) {
            reason = FileErrorText(static_cast<int>(GetLastError()));
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

}  // namespace

// Standard output is written with WriteFile, which passes the log's bytes unchanged.
void CtlProcessStart() {
    interruptEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void HoldInterrupts() {
    InterlockedExchange(&holding, 1);
}

void ReleaseInterrupts() {
    InterlockedExchange(&holding, 0);
    if (InterlockedCompareExchange(&interrupted, 0, 0) != 0)
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

bool WaitForInterrupt(int64_t ms) {
    if (WaitForSingleObject(interruptEvent, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return false;
    ResetEvent(interruptEvent);
    InterlockedExchange(&interrupted, 0);
    return true;
}

bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool WriteStandardOutput(const std::string& bytes, std::string& reason) {
    return writeAll(STD_OUTPUT_HANDLE, bytes, reason);
}

void WriteStandardError(const std::string& bytes) {
    std::string reason;
    writeAll(STD_ERROR_HANDLE, bytes, reason);
}
