#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "pciaccess/emulator/serial_line.h"
#include "pciaccess/platform/host_system.h"
#include "toolkit/text/system_error.h"
#include "toolkit/text/utf8.h"

namespace {

// A listener's read waits this long for a first byte before it looks whether to stop.
constexpr DWORD ListenWaitMs = 20;

HANDLE line = INVALID_HANDLE_VALUE;
bool lineIsPort = false;
HANDLE listener = nullptr;
std::atomic<bool> stopListening{false};
void (*deliverBytes)(const uint8_t* bytes, size_t count) = nullptr;

// COM3 (or COM3:, as DOS wrote it) names the port \\.\COM3, the form that reaches ports above
// COM9 too; any other text is a path.
std::string devicePath(const std::string& source) {
    std::string port = source.ends_with(':') ? source.substr(0, source.size() - 1) : source;
    bool portName = port.size() > 3 && _strnicmp(port.c_str(), "COM", 3) == 0 &&
                    std::all_of(port.begin() + 3, port.end(),
                                [](unsigned char c) { return std::isdigit(c) != 0; });
    return portName ? "\\\\.\\" + port : source;
}

// Raw bytes, eight bits, no parity, one stop bit, no flow control, DTR and RTS raised: the
// line as the board would see it. A read returns at once with what has arrived.
bool makeRaw(std::string& reason) {
    DCB settings{};
    settings.DCBlength = sizeof settings;
    COMMTIMEOUTS immediate{MAXDWORD, 0, 0, 0, 0};
    if (!GetCommState(line, &settings)) {
        reason = "cannot read the port settings: " + lastSystemError();
        return false;
    }
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.Parity = NOPARITY;
    settings.ByteSize = 8;
    settings.StopBits = ONESTOPBIT;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    if (!SetCommState(line, &settings) || !SetCommTimeouts(line, &immediate)) {
        reason = "cannot set the port raw: " + lastSystemError();
        return false;
    }
    return true;
}

// Reads the port as its bytes come until told to stop. The port's handle is synchronous, so a
// change of rate from the fault handler can wait behind a pending read for up to
// ListenWaitMs; the rate changes only when the tool writes the divisor. (Overlapped reads that
// wait for a first byte, which would spare that wait, delivered nothing under Wine, where the
// tests run.)
DWORD WINAPI hearLine(void*) {
    uint8_t buffer[4096];
    while (!stopListening.load()) {
        DWORD n = 0;
        if (!ReadFile(line, buffer, sizeof buffer, &n, nullptr))
            Sleep(ListenWaitMs);  // a port that fails at once must not spin
        else if (n > 0)
            deliverBytes(buffer, n);
    }
    return 0;
}

}  // namespace

bool serialLineOpen(const std::string& path, std::string& reason) {
    // A device (\\.\COM3) opens exclusively, with the right to change its settings; a file
    // may still be written by the program that captures into it.
    std::string device = devicePath(path);
    bool isDevice = device.starts_with("\\\\.\\");
    DWORD access = isDevice ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    DWORD share = isDevice ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    line =
        CreateFileW(Utf8ToWide(device).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (line == INVALID_HANDLE_VALUE) {
        reason = "cannot open the serial source " + path + ": " + lastSystemError();
        return false;
    }
    DWORD type = GetFileType(line);
    DCB probe{};
    probe.DCBlength = sizeof probe;
    lineIsPort = type == FILE_TYPE_CHAR && GetCommState(line, &probe);
    if (type != FILE_TYPE_DISK && !lineIsPort) {
        reason = "the serial source " + path + " is neither a file nor a serial port";
        return false;
    }
    if (lineIsPort && !makeRaw(reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}

bool serialLineIsLive() {
    return lineIsPort;
}

bool serialLineListen(void (*deliver)(const uint8_t* bytes, size_t count), std::string& reason) {
    // A read returns what has arrived as soon as there is something, or after the wait.
    COMMTIMEOUTS waiting{MAXDWORD, MAXDWORD, ListenWaitMs, 0, 0};
    if (!SetCommTimeouts(line, &waiting)) {
        reason = "cannot listen to the serial port: " + lastSystemError();
        return false;
    }
    deliverBytes = deliver;
    stopListening.store(false);
    listener = CreateThread(nullptr, 0, hearLine, nullptr, 0, nullptr);
    if (!listener) reason = "cannot start the serial port's listener: " + lastSystemError();
    return listener != nullptr;
}

void serialLineClose() {
    if (listener) {
        stopListening.store(true);
        WaitForSingleObject(listener, INFINITE);
        CloseHandle(listener);
        listener = nullptr;
    }
    if (line != INVALID_HANDLE_VALUE) CloseHandle(line);
    line = INVALID_HANDLE_VALUE;
    lineIsPort = false;
}

size_t serialLineRead(uint8_t* buffer, size_t max) {
    size_t got = 0;
    while (got < max) {
        DWORD n = 0;
        DWORD wanted = static_cast<DWORD>(std::min<size_t>(max - got, MAXDWORD));
        if (!ReadFile(line, buffer + got, wanted, &n, nullptr) || n == 0)
            break;  // nothing more yet (or ever, at the end of a file)
        got += n;
    }
    return got;
}

void serialLineSetBaud(uint32_t baud) {
    if (!lineIsPort) return;
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(line, &settings)) return;
    settings.BaudRate = baud;
    SetCommState(line, &settings);  // a port that refuses the rate keeps the one it had
}
