#pragma once
// Brings a terminal up to date with the console screen in as few bytes as it can: it
// remembers what the terminal shows and sends only the cells that changed, a cursor
// move only where the next cell is not where the terminal's cursor already is, colours
// only when they change. Larger updates are wrapped in synchronized output so the
// terminal shows them at once. The terminal is expected to have autowrap off.
#include <string>

#include "toolkit/console/console.h"

// What the terminal shows, as far as the renderer knows.
struct ScreenView {
    bool known = false;  // false: the next frame repaints everything
    int columns = 0;
    int rows = 0;
    ConsoleCell cells[ConsoleMaxRows][ConsoleMaxColumns] = {};
    int cursorRow = 0;     // 0: not known
    int cursorCol = 0;     // 0: not known
    int cursorShown = -1;  // 1 shown, 0 hidden, -1 not known
    int foreground = -1;   // console colour numbers; -1: not known
    int background = -1;
};

// Forgets what the terminal shows, so that the next frame repaints the whole screen:
// at start, after a resize, after a resume, after anything else wrote to the terminal.
void screenViewForget(ScreenView& view);

// The bytes that make the terminal show screen; view is updated to match them.
// An unchanged screen gives no bytes at all.
std::string screenRender(ScreenView& view, const ConsoleScreen& screen);

// The terminal's colour index (ANSI order: 1 red, 2 green, 4 blue, 8 bright) of one of
// the console's colour numbers (1 blue, 2 green, 4 red, 8 bright).
int terminalColourIndex(int colour);
