// Runs a program in the console it was started in and writes down the console as the program
// found it and as it left it, for the Windows end-to-end tests:
//
//     console_witness <before> <after> <program> [arguments...]
//
// It first writes a line of its own into the console, so the screen has something to keep,
// then records the console into the file <before>, runs the program and waits for it,
// records the console into <after> and ends with the program's exit status. A record is the
// active screen buffer's size, window, cursor, colours and palette, the input and output
// modes, then the buffer's text row by row (trailing blanks cut) with each row's attributes
// where they are not the buffer's own. Ctrl+C and Ctrl+Break are the program's business:
// the witness sits them out.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "toolkit/text/utf8.h"

namespace {

BOOL WINAPI sitOut(DWORD) {
    return TRUE;
}

std::string rowText(HANDLE buffer, SHORT row, SHORT columns, WORD attributes) {
    std::wstring text(static_cast<size_t>(columns), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(buffer, text.data(), static_cast<DWORD>(columns), {0, row}, &got);
    std::string line = WideToUtf8(text.substr(0, text.find_last_not_of(L' ') + 1));
    WORD cells[1024];
    SHORT count = std::min<SHORT>(columns, 1024);
    ReadConsoleOutputAttribute(buffer, cells, static_cast<DWORD>(count), {0, row}, &got);
    std::string other;
    for (SHORT col = 0; col < count; ++col) {
        if (cells[col] == attributes) continue;
        char cell[24];
        std::snprintf(cell, sizeof cell, " %d:%02X", col + 1, cells[col]);
        other += cell;
    }
    return line + (other.empty() ? "" : "  [" + other.substr(1) + "]");
}

void record(const char* path) {
    HANDLE buffer =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    GetConsoleScreenBufferInfoEx(buffer, &info);
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(buffer, &cursor);
    DWORD inputMode = 0, outputMode = 0;
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &inputMode);
    GetConsoleMode(buffer, &outputMode);
    FILE* out = std::fopen(path, "wb");
    if (!out) return;
    std::fprintf(out, "buffer %dx%d window %d,%d-%d,%d\n", info.dwSize.X, info.dwSize.Y,
                 info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom);
    std::fprintf(out, "cursor %d,%d size %lu %s\n", info.dwCursorPosition.X,
                 info.dwCursorPosition.Y, cursor.dwSize, cursor.bVisible ? "shown" : "hidden");
    std::fprintf(out, "colours %02X palette", info.wAttributes);
    for (COLORREF colour : info.ColorTable)
        std::fprintf(out, " %06lX", colour);
    std::fprintf(out, "\ninput mode %lX output mode %lX\n", inputMode, outputMode);
    std::fprintf(out, "text:\n");
    for (SHORT row = 0; row < info.dwSize.Y; ++row)
        std::fprintf(out, "%s\n", rowText(buffer, row, info.dwSize.X, info.wAttributes).c_str());
    std::fclose(out);
    CloseHandle(buffer);
}

// The command line from the program's name on, as Windows passed it.
std::wstring programCommandLine() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring line;
    for (int i = 3; i < count; ++i)
        line += (i > 3 ? L" \"" : L"\"") + std::wstring(arguments[i]) + L"\"";
    LocalFree(arguments);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: console_witness <before> <after> <program> [arguments]\n");
        return 2;
    }
    SetConsoleCtrlHandler(sitOut, TRUE);
    DWORD written = 0;
    const wchar_t mark[] = L"console witness: the screen before the program\r\n";
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), mark, static_cast<DWORD>(wcslen(mark)), &written,
                  nullptr);
    record(argv[1]);
    std::wstring commandLine = programCommandLine();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "console_witness: cannot start %s (%lu)\n", argv[3], GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    record(argv[2]);
    return static_cast<int>(status);
}
