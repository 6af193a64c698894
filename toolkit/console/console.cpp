/*
 * Keeps one global screen of character cells with its cursor, current colours and key queue, and
 * draws, reads keys, waits and tells time through a replaceable table of back-end functions.
 * Printed text goes byte by byte through writeByte into the cells and raises the screen's version,
 * but printing does not present it: the next consoleInkey, wait or exit does. Keys come the other
 * way, queued through consoleQueueKey while the back end polls and taken out singly by
 * consoleInkey. A quit request only sets a flag, which those same polls and waits act on.
 */
#include "toolkit/console/console.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "toolkit/console/console_colours.h"

namespace {

constexpr int SleepLookMs = 50;

ConsoleScreen screen;
int foreground = LightGrey;
int background = Black;
// True while a line end past the bottom row is still owed. The next consolePrint carries it out; a
// successful consoleLocate, a clear, a resize or a reset cancels it.
bool pendingLineEnd = false;

// A ring: keyHead is the oldest key and the next free slot is keyHead + keyCount, wrapped. With
// keyHead 510 and 3 keys waiting, the next goes to slot 513 % 512 = 1.
int keyQueue[ConsoleKeyQueueSize];
int keyHead = 0;
int keyCount = 0;
// Separate from the queue: consoleInkey leaves it set, so a key already read can still end the
// next consoleSleep that looks for one.
bool keyPressed = false;

// The type a signal handler may write, which is why the request is just a flag and the handler's
// work waits for checkQuit.
volatile std::sig_atomic_t quitRequested = 0;
void (*quitHandler)() = nullptr;

// Until a real back end is installed the console works silently on the real clock.
void nullPresent(const ConsoleScreen&) {}
void nullPoll() {}
int64_t steadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
void realSleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
void nullBeep() {}
void nullPalette(int, int, int, int) {}
void nullClose() {}
void nullShowAfterClose(const std::string&) {}

ConsoleBackend backend{nullPresent, nullPoll,    steadyNowMs, realSleep,
                       nullBeep,    nullPalette, nullClose,   nullShowAfterClose};

std::vector<std::string> keptLines;

int colorNumber(int value) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives 15,
    // and 17 gives 1.
    return ((value % 16) + 16) % 16;
}
uint8_t currentAttr() {
    return static_cast<uint8_t>(foreground + 16 * background);
}
void touch() {
    ++screen.version;
}

void blankRow(int row) {
    // Blanks the full stored width, so a narrower window leaves no old text in this row for a
    // later widening to uncover.
    for (int col = 0; col < ConsoleMaxColumns; ++col)
        screen.cells[row - 1][col] = {' ', currentAttr()};
}

// Output may leave the cursor one row below the view; the scroll happens only when more
// output needs that row.
void settleRow() {
    if (screen.cursorRow > screen.rows) {
        consoleScrollUp();
        screen.cursorRow = screen.rows;
    }
}

void putChar(uint8_t ch) {
    // The cursor may stand at rows + 1; in a 25-row window, writing there would fall outside the
    // cell array.
    settleRow();
    screen.cells[screen.cursorRow - 1][screen.cursorCol - 1] = {ch, currentAttr()};
    if (++screen.cursorCol > screen.columns) {
        screen.cursorCol = 1;
        ++screen.cursorRow;
    }
}

void writeByte(uint8_t ch) {
    switch (ch) {
        case 7:
            backend.beep();
            break;
        case 8:
            settleRow();
            if (screen.cursorCol > 1) --screen.cursorCol;
            break;
        case 9:
            // Writes at least one space: from column 1 it fills eight and stops at 9, from column
            // 8 just one. Wrapping to column 1 also ends it.
            do {
                putChar(' ');
            } while ((screen.cursorCol - 1) % 8 != 0);
            break;
        case 10:
            settleRow();
            screen.cursorCol = 1;
            ++screen.cursorRow;
            break;
        case 13:
            settleRow();
            screen.cursorCol = 1;
            break;
        default:
            putChar(ch);
    }
}

void checkQuit() {
    if (!quitRequested) return;
    // Cleared before the handler runs, so a handler that itself draws or waits does not start the
    // quit again.
    quitRequested = 0;
    if (quitHandler) quitHandler();
    consoleExit(0);
}

void present() {
    checkQuit();
    backend.present(screen);
}

void sleepMs(int ms) {
    if (ms > 0) backend.sleepMs(ms);
    checkQuit();
}

// One look at the keyboard for consoleSleep: takes and clears the key-pressed flag.
bool lookForKey() {
    backend.pollInput();
    bool pressed = keyPressed;
    keyPressed = false;
    return pressed;
}

}  // namespace

void consoleReset() {
    screen.columns = ConsoleMaxColumns;
    screen.rows = ConsoleMaxRows;
    // The colours must be set before the blanking, which fills the cells with the current
    // attribute.
    foreground = LightGrey;
    background = Black;
    for (int row = 1; row <= ConsoleMaxRows; ++row)
        blankRow(row);
    screen.cursorRow = 1;
    screen.cursorCol = 1;
    screen.cursorVisible = true;
    pendingLineEnd = false;
    keyHead = 0;
    keyCount = 0;
    keyPressed = false;
    quitRequested = 0;
    keptLines.clear();
    touch();
}

void consoleUseBackend(const ConsoleBackend& newBackend) {
    backend = newBackend;
}

std::string consoleEnlargeRequest(const ConsoleScreen& shown, int windowColumns, int windowRows) {
    std::string request = "Please enlarge the terminal to " + std::to_string(shown.columns) +
                          " x " + std::to_string(shown.rows) + " (it is " +
                          std::to_string(windowColumns) + " x " + std::to_string(windowRows) + ")";
    // Cut to the window's width; a negative width counts as 0 rather than turning into a huge
    // size.
    request.resize(std::min(request.size(), static_cast<size_t>(std::max(windowColumns, 0))));
    return request;
}

const ConsoleScreen& consoleScreen() {
    return screen;
}

void consoleQueueKey(int keyCode) {
    keyPressed = true;
    if (keyCount == ConsoleKeyQueueSize) return;
    keyQueue[(keyHead + keyCount) % ConsoleKeyQueueSize] = keyCode;
    ++keyCount;
}

std::string consoleKeyString(int keyCode) {
    if (keyCode >= ConsoleExtendedKey)
        return {'\xFF', static_cast<char>(keyCode - ConsoleExtendedKey)};
    // Code 0 still gives a string of one byte, so an empty string from consoleInkey can only mean
    // that no key waits.
    return std::string(1, static_cast<char>(keyCode));
}

void consoleSetSize(int columns, int rows) {
    if (columns > 0) screen.columns = std::min(columns, ConsoleMaxColumns);
    if (rows > 0) screen.rows = std::min(rows, ConsoleMaxRows);
    screen.cursorRow = std::min(screen.cursorRow, screen.rows);
    screen.cursorCol = std::min(screen.cursorCol, screen.columns);
    pendingLineEnd = false;
    touch();
}

void consoleLocate(int row, int column, int cursor) {
    int newRow = row == 0 ? screen.cursorRow : row;
    int newCol = column == 0 ? screen.cursorCol : column;
    // A position outside the window drops the whole call, the cursor's visibility included.
    if (newRow < 1 || newRow > screen.rows || newCol < 1 || newCol > screen.columns) return;
    screen.cursorRow = newRow;
    screen.cursorCol = newCol;
    if (cursor == 0 || cursor == 1) screen.cursorVisible = cursor == 1;
    pendingLineEnd = false;
    touch();
}

ConsoleColors consoleColor(std::optional<int> newForeground, std::optional<int> newBackground) {
    ConsoleColors previous{foreground, background};
    if (newForeground) foreground = colorNumber(*newForeground);
    if (newBackground) background = colorNumber(*newBackground);
    return previous;
}

void consolePrint(const std::string& text, bool lineEnd) {
    if (pendingLineEnd) {
        pendingLineEnd = false;
        screen.cursorCol = 1;
        // In a 25-row window the cursor goes from 25,80 to 26,1, and settleRow scrolls and brings
        // it to 25,1. This happens even when the new text is empty.
        ++screen.cursorRow;
        settleRow();
    }
    for (char ch : text)
        writeByte(static_cast<uint8_t>(ch));
    if (lineEnd) {
        // Text that exactly fills a row has already wrapped: 80 characters from 1,1 in an
        // 80-column window, with a line end, leave the cursor at 3,1.
        writeByte(13);
        writeByte(10);
    }
    // Output that ends just past the bottom row leaves the cursor on the bottom-right
    // cell; the scroll waits for more output, so a status line on row 25 never scrolls.
    if (screen.cursorRow > screen.rows) {
        screen.cursorRow = screen.rows;
        screen.cursorCol = screen.columns;
        pendingLineEnd = true;
    }
    touch();
}

void consoleClear() {
    for (int row = 1; row <= screen.rows; ++row)
        blankRow(row);
    screen.cursorRow = 1;
    screen.cursorCol = 1;
    pendingLineEnd = false;
    touch();
}

std::string consoleInkey() {
    present();
    backend.pollInput();
    if (keyCount == 0) return {};
    int code = keyQueue[keyHead];
    keyHead = (keyHead + 1) % ConsoleKeyQueueSize;
    --keyCount;
    return consoleKeyString(code);
}

void consoleSleep(int ms) {
    present();
    if (ms == -1) {
        // The key that ends the wait stays queued for consoleInkey.
        while (!lookForKey())
            sleepMs(SleepLookMs);
        return;
    }
    if (ms < 0) return;
    int remaining = ms;
    // Shorter waits never look at the keyboard and leave the flag alone. A wait of 120 sleeps 50,
    // 50 and then 20, with a look before each 50.
    if (ms >= 100) {
        while (remaining > SleepLookMs) {
            if (lookForKey()) return;
            sleepMs(SleepLookMs);
            remaining -= SleepLookMs;
        }
    }
    sleepMs(remaining);
}

void consoleDelay(int ms) {
    present();
    // Keys do not shorten this wait, and a quit request made during it is acted on once the sleep
    // returns.
    sleepMs(ms);
}

void consoleScrollUp() {
    for (int row = 1; row < screen.rows; ++row) {
        for (int col = 0; col < ConsoleMaxColumns; ++col)
            screen.cells[row - 1][col] = screen.cells[row][col];
    }
    blankRow(screen.rows);
    touch();
}

void consoleBeep() {
    backend.beep();
}

void consoleSetPalette(int colour, int red, int green, int blue) {
    backend.setPalette(colorNumber(colour), red, green, blue);
}

int consoleCursorRow() {
    return screen.cursorRow;
}

int consoleCursorCol() {
    return screen.cursorCol;
}

int64_t consoleClockMs() {
    return backend.nowMs();
}

void consoleRequestQuit() {
    quitRequested = 1;
}

void consoleSetQuitHandler(void (*handler)()) {
    quitHandler = handler;
}

void consolePrintKept(const std::string& line) {
    consolePrint(line, true);
    keptLines.push_back(line);
}

void consoleExit(int status) {
    // Goes to the back end directly, since present() would check for a quit request and could
    // enter consoleExit again.
    backend.present(screen);
    backend.close();
    for (const std::string& line : keptLines)
        backend.showAfterClose(line);
    std::exit(status);
}

namespace {
// The console is ready before the program's first statement.
const bool consoleReady = (consoleReset(), true);
}  // namespace
