#pragma once
// The text console every screen draws on and reads keys from: an 80 x 25 window of
// (byte, attribute) cells, a cursor, the current colours and a queue of key strings.
// The model lives here; a back end (the real terminal, or the headless one the tests
// use) shows it and feeds it keys and time.
#include <cstdint>
#include <optional>
#include <string>

inline constexpr int ConsoleMaxColumns = 80;
inline constexpr int ConsoleMaxRows = 25;
inline constexpr int ConsoleKeyQueueSize = 512;
// A key code of this value or above is an extended key: 256 + its scan code.
inline constexpr int ConsoleExtendedKey = 256;

struct ConsoleColors {
    int foreground;
    int background;
};

void consoleSetSize(int columns, int rows);
// row or column 0 keeps the current value; cursor 1 shows it, 0 hides it, -1 leaves it.
void consoleLocate(int row, int column, int cursor = -1);
// Sets the given colours (modulo 16) and returns the pair that was current before.
ConsoleColors consoleColor(std::optional<int> foreground = std::nullopt,
                           std::optional<int> background = std::nullopt);
void consolePrint(const std::string& text, bool lineEnd = false);
void consoleClear();
// Moves the window's rows up one: the top row is lost, the bottom row comes up blank in the
// current colours and the cursor stays where it is.
void consoleScrollUp();
std::string consoleInkey();
void consoleSleep(int ms);
void consoleDelay(int ms);
void consoleBeep();
int consoleCursorRow();
int consoleCursorCol();
// The back end's steady clock in milliseconds (virtual time under the headless back end).
int64_t consoleClockMs();
// Sets the shade of one of the 16 colour numbers (each component 0..255).
void consoleSetPalette(int colour, int red, int green, int blue);

// The key string of a key code: one byte, or 255 and the scan code.
std::string consoleKeyString(int keyCode);

// Prints a line (with a line end) that must stay readable once the program has ended, such
// as the reason it ends with: the screen goes away with the program, so consoleExit has the
// back end show the kept lines again, in order, after it has restored the display.
void consolePrintKept(const std::string& line);
// Ends the process with the display restored; every way out of the program comes here.
[[noreturn]] void consoleExit(int status);
// Asks for a clean end at the next key poll or wait (safe to call from a signal handler).
void consoleRequestQuit();
// Runs once before the display is restored when the program ends on a quit request,
// so the program can put the board back as it was.
void consoleSetQuitHandler(void (*handler)());

// ---- The model, as back ends and tests see it ----------------------------------------
struct ConsoleCell {
    uint8_t ch;
    uint8_t attr;  // foreground + 16 x background
};

struct ConsoleScreen {
    ConsoleCell cells[ConsoleMaxRows][ConsoleMaxColumns];
    int columns;  // the window, at most ConsoleMaxColumns x ConsoleMaxRows
    int rows;
    int cursorRow;  // 1-based
    int cursorCol;
    bool cursorVisible;
    uint64_t version;  // changes whenever anything visible changes
};

const ConsoleScreen& consoleScreen();

struct ConsoleBackend {
    void (*present)(const ConsoleScreen& screen);  // bring the display up to date
    void (*pollInput)();                           // queue waiting keys with consoleQueueKey
    int64_t (*nowMs)();                            // a steady clock in milliseconds
    void (*sleepMs)(int ms);
    void (*beep)();
    void (*setPalette)(int colour, int red, int green, int blue);
    void (*close)();  // restore the display before the process ends
    // Called after close, once for each line kept by consolePrintKept: shows the line and a
    // line end where the user still reads it once the program has ended (the terminal's
    // own screen, below what the shell had shown). The line's bytes are drawn as on the
    // screen; none of them acts as a control.
    void (*showAfterClose)(const std::string& line);
};

void consoleUseBackend(const ConsoleBackend& backend);
// The line a back end shows instead of the screen while its window is too small to hold it.
std::string consoleEnlargeRequest(const ConsoleScreen& screen, int windowColumns, int windowRows);
// Adds a key code to the key queue (dropped when the queue is full) and sets the
// key-pressed flag.
void consoleQueueKey(int keyCode);
// Back to the state at program start: blank 80 x 25 screen, light grey on black,
// cursor at 1,1 and shown, empty key queue, no kept lines.
void consoleReset();
