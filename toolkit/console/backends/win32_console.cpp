#include "toolkit/console/backends/win32_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/keys/pc_keys.h"
#include "toolkit/console/keys/win32_keys.h"
#include "toolkit/console/system_console.h"
#include "toolkit/text/code_page_437.h"

namespace {

constexpr DWORD ConsoleInputMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT |
                                   ENABLE_EXTENDED_FLAGS;  // no quick edit, no line editing
constexpr DWORD InputBatch = 64;
constexpr DWORD ShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr WORD LightGreyOnBlack = LightGrey + 16 * Black;
constexpr int BeepHz = 1000;
constexpr int BeepMs = 250;

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE original = INVALID_HANDLE_VALUE;  // the screen buffer the program was started on
HANDLE screenBuffer = INVALID_HANDLE_VALUE;
HANDLE wakeUp = nullptr;  // set by the control handler: the wait in progress ends
DWORD inputModeBefore = 0;
CONSOLE_SCREEN_BUFFER_INFOEX originalInfo{};
bool opened = false;
bool processHooksInstalled = false;
bool paletteChanged = false;
bool enlargeRequestShown = false;
int64_t cellsWritten = 0;

// What the console window shows, as far as the back end knows.
struct WindowView {
    bool known = false;
    CHAR_INFO cells[ConsoleMaxRows][ConsoleMaxColumns];
    COORD origin{0, 0};  // the window's top-left cell in the screen buffer
    int columns = 0;
    int rows = 0;
    COORD cursor{-1, -1};
    int cursorShown = -1;
};
WindowView view;

std::vector<int> heldKeys;  // read from the console, not yet handed to the program
std::atomic<bool> controlEvent{false};
// The console is in the program's hands; shared with the control and crash handlers.
std::atomic<bool> active{false};

// ---- Size ----------------------------------------------------------------------------------

SMALL_RECT windowOf(int columns, int rows) {
    return {0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
}

// The buffer and its window to columns x rows, the window no larger than the display allows.
// The window must fit the buffer at every step: it shrinks first, then the buffer takes its
// size, then the window grows into it.
void setSize(int columns, int rows) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screenBuffer, &info)) return;
    const COORD largest = GetLargestConsoleWindowSize(screenBuffer);
    int windowColumns = info.srWindow.Right - info.srWindow.Left + 1;
    int windowRows = info.srWindow.Bottom - info.srWindow.Top + 1;
    SMALL_RECT smaller = windowOf(std::min(windowColumns, columns), std::min(windowRows, rows));
    SetConsoleWindowInfo(screenBuffer, TRUE, &smaller);
    SetConsoleScreenBufferSize(screenBuffer,
                               {static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
    SMALL_RECT whole = windowOf(largest.X > 0 ? std::min<int>(columns, largest.X) : columns,
                                largest.Y > 0 ? std::min<int>(rows, largest.Y) : rows);
    SetConsoleWindowInfo(screenBuffer, TRUE, &whole);
}

// Follows the window: a new size or place means the whole screen is drawn again.
void readWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screenBuffer, &info)) return;
    COORD origin{info.srWindow.Left, info.srWindow.Top};
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns == view.columns && rows == view.rows && origin.X == view.origin.X &&
        origin.Y == view.origin.Y)
        return;
    view.known = false;
    view.origin = origin;
    view.columns = columns;
    view.rows = rows;
    enlargeRequestShown = false;
}

// ---- Restoring the console -------------------------------------------------------------------

// Gives the console back as it was found: the program's screen buffer, with its window,
// contents and cursor, and the input mode. Safe from the control and crash handlers.
void restoreConsole() {
    if (!active.exchange(false)) return;
    SetConsoleActiveScreenBuffer(original);
    SetConsoleWindowInfo(original, TRUE, &originalInfo.srWindow);
    if (paletteChanged) {
        CONSOLE_SCREEN_BUFFER_INFOEX info = originalInfo;
        // The window given to this call counts one cell more than the one it reports.
        ++info.srWindow.Right;
        ++info.srWindow.Bottom;
        SetConsoleScreenBufferInfoEx(original, &info);
    }
    SetConsoleMode(input, inputModeBefore);
}

// Ctrl+C and Ctrl+Break end the program through its quit path at its next poll or wait. For
// a closed window, a log off or a shut down, the system ends the process as soon as this
// handler returns, so it waits for that path to end the process first.
BOOL WINAPI onControlEvent(DWORD event) {
    if (!active) return FALSE;
    controlEvent = true;
    SetEvent(wakeUp);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

// A crash gives the console back, then goes on as it would have without the console.
LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
    restoreConsole();
    return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int) {
    restoreConsole();
}

void installProcessHooks() {
    if (processHooksInstalled) return;
    processHooksInstalled = true;
    wakeUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atexit(win32ConsoleClose);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
    previousFilter = SetUnhandledExceptionFilter(onCrash);
    std::signal(SIGABRT, onAbort);
}

// ---- Input -----------------------------------------------------------------------------------

void takeControlEvent() {
    if (controlEvent.exchange(false)) consoleRequestQuit();
}

void holdKey(const KEY_EVENT_RECORD& event) {
    int key = win32KeyCode(event);
    if (key == PcNoKey) return;
    for (WORD i = 0; i < std::max<WORD>(event.wRepeatCount, 1); ++i)
        heldKeys.push_back(key);
}

// Reads every waiting input event: keys are held until the program polls; the window's size
// is read again when the buffer's changes.
void readEvents() {
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
        INPUT_RECORD records[InputBatch];
        DWORD got = 0;
        if (!ReadConsoleInputW(input, records, InputBatch, &got) || got == 0) return;
        for (DWORD i = 0; i < got; ++i) {
            if (records[i].EventType == KEY_EVENT) holdKey(records[i].Event.KeyEvent);
            if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) readWindow();
        }
    }
}

// ---- Output ----------------------------------------------------------------------------------

CHAR_INFO cellOf(const ConsoleCell& cell) {
    CHAR_INFO shown{};
    shown.Char.UnicodeChar = static_cast<wchar_t>(cp437CodePoint(cell.ch));
    shown.Attributes = cell.attr;
    return shown;
}

bool sameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
    return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

// Writes the cells columns first..last - 1 of a row.
void writeRun(int row, int first, int last) {
    SMALL_RECT area{
        static_cast<SHORT>(view.origin.X + first), static_cast<SHORT>(view.origin.Y + row),
        static_cast<SHORT>(view.origin.X + last - 1), static_cast<SHORT>(view.origin.Y + row)};
    WriteConsoleOutputW(screenBuffer, &view.cells[0][0],
                        {static_cast<SHORT>(ConsoleMaxColumns), static_cast<SHORT>(ConsoleMaxRows)},
                        {static_cast<SHORT>(first), static_cast<SHORT>(row)}, &area);
    cellsWritten += last - first;
}

// Only the runs of cells that changed reach the console.
void drawCells(const ConsoleScreen& screen) {
    for (int row = 0; row < screen.rows; ++row) {
        int col = 0;
        while (col < screen.columns) {
            CHAR_INFO cell = cellOf(screen.cells[row][col]);
            if (view.known && sameCell(cell, view.cells[row][col])) {
                ++col;
                continue;
            }
            int first = col;
            for (; col < screen.columns; ++col) {
                cell = cellOf(screen.cells[row][col]);
                if (view.known && sameCell(cell, view.cells[row][col])) break;
                view.cells[row][col] = cell;
            }
            writeRun(row, first, col);
        }
    }
    view.known = true;
}

void drawCursor(const ConsoleScreen& screen) {
    COORD cursor{static_cast<SHORT>(view.origin.X + screen.cursorCol - 1),
                 static_cast<SHORT>(view.origin.Y + screen.cursorRow - 1)};
    if (cursor.X != view.cursor.X || cursor.Y != view.cursor.Y) {
        SetConsoleCursorPosition(screenBuffer, cursor);
        view.cursor = cursor;
    }
    if (view.cursorShown != static_cast<int>(screen.cursorVisible)) {
        CONSOLE_CURSOR_INFO info{};
        GetConsoleCursorInfo(screenBuffer, &info);
        info.bVisible = screen.cursorVisible;
        SetConsoleCursorInfo(screenBuffer, &info);
        view.cursorShown = screen.cursorVisible;
    }
}

// A window too small for the screen shows one line asking for a larger one instead.
void showEnlargeRequest(const ConsoleScreen& screen) {
    if (enlargeRequestShown) return;
    enlargeRequestShown = true;
    std::string request = consoleEnlargeRequest(screen, view.columns, view.rows);
    DWORD done = 0;
    DWORD area = static_cast<DWORD>(view.columns) * static_cast<DWORD>(view.rows);
    FillConsoleOutputCharacterW(screenBuffer, L' ', area, view.origin, &done);
    FillConsoleOutputAttribute(screenBuffer, LightGreyOnBlack, area, view.origin, &done);
    std::wstring text;
    for (char byte : request)
        text += static_cast<wchar_t>(cp437CodePoint(static_cast<uint8_t>(byte)));
    WriteConsoleOutputCharacterW(screenBuffer, text.data(), static_cast<DWORD>(text.size()),
                                 view.origin, &done);
    SetConsoleCursorPosition(screenBuffer, view.origin);
    view.known = false;
    view.cursor = {-1, -1};
}

bool windowHoldsScreen(const ConsoleScreen& screen) {
    return view.columns >= screen.columns && view.rows >= screen.rows;
}

// ---- The back end ----------------------------------------------------------------------------

void win32Present(const ConsoleScreen& screen) {
    if (!opened) return;
    readWindow();
    if (!windowHoldsScreen(screen)) {
        showEnlargeRequest(screen);
        return;
    }
    drawCells(screen);
    drawCursor(screen);
}

void win32PollInput() {
    if (!opened) return;
    readEvents();
    readWindow();
    takeControlEvent();
    // While the window cannot show the screen a key would act on a screen nobody sees: it is
    // dropped. Ctrl+C, Ctrl+Break and closing the window still end the program.
    if (windowHoldsScreen(consoleScreen())) {
        for (int key : heldKeys)
            consoleQueueKey(key);
    }
    heldKeys.clear();
}

int64_t win32NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sleeps the whole time unless the control handler wakes it. Input that arrives meanwhile is
// read at once (a console keeps typed keys back until someone waits for them).
void win32SleepMs(int ms) {
    const int64_t end = win32NowMs() + ms;
    for (int64_t left = ms; left > 0; left = end - win32NowMs()) {
        HANDLE waitFor[] = {wakeUp, input};
        DWORD woken =
            WaitForMultipleObjects(opened ? 2 : 1, waitFor, FALSE, static_cast<DWORD>(left));
        if (woken == WAIT_OBJECT_0) {
            ResetEvent(wakeUp);
            takeControlEvent();
            return;
        }
        if (woken != WAIT_OBJECT_0 + 1) return;
        readEvents();
    }
}

void win32Beep() {
    Beep(BeepHz, BeepMs);
}

void win32SetPalette(int colour, int red, int green, int blue) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(screenBuffer, &info)) return;
    auto component = [](int value) { return static_cast<BYTE>(std::clamp(value, 0, 255)); };
    info.ColorTable[colour & 15] = RGB(component(red), component(green), component(blue));
    ++info.srWindow.Right;
    ++info.srWindow.Bottom;
    SetConsoleScreenBufferInfoEx(screenBuffer, &info);
    paletteChanged = true;
}

// A kept line goes into the buffer the program was started on (on show again once the
// console is given back), after what it showed, so it stays there once the program has ended. Every
// byte shows as its glyph; none acts as a control.
void win32ShowAfterClose(const std::string& line) {
    std::wstring text;
    for (char byte : line)
        text += static_cast<wchar_t>(cp437CodePoint(static_cast<uint8_t>(byte)));
    text += L"\r\n";
    HANDLE shown = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, ShareReadWrite, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    WriteConsoleW(shown, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(shown);
}

[[noreturn]] void notAConsole(const std::string& programName) {
    std::fprintf(stderr, "%s: standard input is not a console\n", programName.c_str());
    std::exit(1);
}

}  // namespace

void win32ConsoleClose() {
    opened = false;
    restoreConsole();
    if (screenBuffer != INVALID_HANDLE_VALUE) CloseHandle(screenBuffer);
    if (original != INVALID_HANDLE_VALUE) CloseHandle(original);
    screenBuffer = original = INVALID_HANDLE_VALUE;
}

void win32ConsoleOpen(const std::string& programName) {
    input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(input, &inputModeBefore)) notAConsole(programName);
    // The buffer on show now, whatever standard output is redirected to.
    original = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, ShareReadWrite, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    originalInfo.cbSize = sizeof originalInfo;
    screenBuffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, ShareReadWrite, nullptr,
                                             CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (original == INVALID_HANDLE_VALUE || screenBuffer == INVALID_HANDLE_VALUE ||
        !GetConsoleScreenBufferInfoEx(original, &originalInfo))
        notAConsole(programName);
    installProcessHooks();
    heldKeys.clear();
    controlEvent = false;
    paletteChanged = false;
    cellsWritten = 0;
    view = WindowView{};
    // A screen buffer of its own keeps what the console showed before, as it was.
    active = true;
    SetConsoleMode(input, ConsoleInputMode);
    SetConsoleActiveScreenBuffer(screenBuffer);
    setSize(ConsoleMaxColumns, ConsoleMaxRows);
    consoleUseBackend({win32Present, win32PollInput, win32NowMs, win32SleepMs, win32Beep,
                       win32SetPalette, win32ConsoleClose, win32ShowAfterClose});
    opened = true;
    win32Present(consoleScreen());
}

int64_t win32ConsoleCellsWritten() {
    return cellsWritten;
}

void SystemConsoleOpen(const std::string& programName) {
    win32ConsoleOpen(programName);
}
