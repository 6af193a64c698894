/*
 * Paints one-line messages over a screen and puts back the colours and cursor they disturbed.
 * MsgLine is the core: it saves that state in a slot for the message's row, and a later call for
 * the same row reads it back. Alerts, the continue prompt and status messages are pairs of such
 * calls, with or without a wait between. The remaining helpers clear, pause or set up the screen
 * without using the slots.
 */
#include "toolkit/console/screen_helpers.h"

#include <algorithm>

#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"

int ScreenBackground = Black;
int ScreenMode = 17;

namespace {

constexpr int MessageWidth = 78;
// Columns 1 to 79, which covers a message, since that runs from column 2 to 79.
constexpr int RowBlankWidth = 79;
constexpr int ShowHelpMs = 1500;
// Exactly MessageWidth characters, so it covers a padded message completely.
const std::string ContinueHelp =
    " <F9> to continue   <F10/F11> to abort   <Ctrl-R> to reset Q4V & continue     ";
const std::string PressAnyKeyText = "Press any key to continue";

// What a row's message found when it appeared, to be put back when it goes.
struct MsgLineSlot {
    int foreground;
    int background;
    int row;
    int column;
};
MsgLineSlot MsgLineSave[26];

bool hasSlot(int row) {
    return row >= 0 && row <= 25;
}

void blankRowFromColumn1(int row) {
    consoleLocate(row, 1);
    consolePrint(std::string(RowBlankWidth, ' '));
}

// Pads or cuts the caller's own string to 78 characters: a leading blank, then at most 77
// characters of text. ContinuePrompt relies on the padded string to paint over its help.
void showMessage(int row, int background, int foreground, std::string& text) {
    int padding = std::max(1, MessageWidth - static_cast<int>(text.size()));
    text = (" " + text + std::string(padding, ' ')).substr(0, MessageWidth);
    consoleColor(foreground, background);
    consoleLocate(row, 2);
    consolePrint(text);
}

void restoreSlot(int row) {
    const MsgLineSlot& slot = MsgLineSave[row];
    consoleColor(slot.foreground, slot.background);
    consoleLocate(slot.row, slot.column);
}

[[noreturn]] void clearAndEnd() {
    ClearScreen();
    consoleExit(0);
}

}  // namespace

void ScreenHelperDefaults() {
    ScreenBackground = Black;
    ScreenMode = 17;
}

void ClearScreen() {
    consoleColor(LightGrey, ScreenBackground);
    consoleClear();
}

// Mode 0 saves the state and shows the text, 1 blanks the row and restores, 2 restores but leaves
// the text standing; other modes show without saving. Modes 1 and 2 need an earlier mode 0 on that
// row, and a second mode 0 overwrites its slot.
void MsgLine(int mode, int row, int background, int foreground, std::string& text) {
    if (!hasSlot(row)) return;
    if (mode == 1) {
        const MsgLineSlot& slot = MsgLineSave[row];
        // The saved colours come first so that the row is blanked in them, not in the message's;
        // blanking moves the cursor, so it goes back last.
        consoleColor(slot.foreground, slot.background);
        blankRowFromColumn1(row);
        consoleLocate(slot.row, slot.column);
        return;
    }
    if (mode == 2) {
        restoreSlot(row);
        return;
    }
    if (mode == 0) {
        ConsoleColors colors = consoleColor();
        MsgLineSave[row] = {colors.foreground, colors.background, consoleCursorRow(),
                            consoleCursorCol()};
    }
    showMessage(row, background, foreground, text);
}

void AlertLine(int row, int background, int foreground, std::string& text, std::string& key,
               int waitMs) {
    MsgLine(0, row, background, foreground, text);
    if (waitMs == 0) {
        WaitKey(key);
        if (key == KeyHome) clearAndEnd();
    } else {
        // A timed alert polls once after the delay, so key may come back empty.
        consoleDelay(waitMs);
        key = consoleInkey();
    }
    MsgLine(1, row, background, foreground, text);
}

void ErrorAlert(std::string& text) {
    std::string key;
    AlertLine(24, LightRed, White, text, key, 0);
}

// Returns only on F9 or Ctrl+R ("\x12"), leaving key to tell the caller which; F10 and F11 end the
// program with status 0. Other keys show the help for 1.5 seconds.
void ContinuePrompt(int row, int background, int foreground, std::string& text, std::string& key) {
    MsgLine(0, row, background, foreground, text);
    for (;;) {
        WaitKey(key);
        if (key == KeyF10 || key == KeyF11) clearAndEnd();
        if (key == KeyF9 || key == "\x12") break;
        auto paint = [&](const std::string& shown) {
            consoleLocate(row, 2);
            consoleColor(foreground, background);
            consolePrint(shown);
        };
        paint(ContinueHelp);
        consoleDelay(ShowHelpMs);
        paint(text);
    }
    MsgLine(1, row, background, foreground, text);
}

void StatusMsg(int row, int background, int foreground, std::string& text) {
    MsgLine(0, row, background, foreground, text);
    MsgLine(2, row, background, foreground, text);
}

void ClearRow(int row) {
    blankRowFromColumn1(row);
    consoleLocate(row, 1);
}

void PressAnyKey() {
    consolePrint("", true);
    consolePrint(PressAnyKeyText, true);
    consolePrint("", true);
    std::string key;
    WaitKey(key);
}

void PressAnyKeyWait(int ms) {
    consolePrint("", true);
    consolePrint(PressAnyKeyText, true);
    consoleSleep(ms);
}

void GraphicsScreen() {
    struct Shade {
        int colour, red, green, blue;
    };
    static constexpr Shade shades[] = {{1, 0, 0, 230},     {4, 125, 20, 0},    {7, 200, 200, 200},
                                       {8, 100, 100, 100}, {10, 0, 255, 0},    {12, 230, 0, 0},
                                       {14, 230, 230, 0},  {15, 255, 255, 255}};
    consoleLocate(0, 0, 1);
    for (const Shade& shade : shades)
        consoleSetPalette(shade.colour, shade.red, shade.green, shade.blue);
    consoleSetSize(80, 25);
    consoleColor(LightGrey, ScreenBackground);
    consoleClear();
}
