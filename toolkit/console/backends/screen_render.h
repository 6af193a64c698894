#pragma once
// Brings a terminal up to date with the console screen in as few bytes as it can. It
// remembers what the terminal shows and sends only what changed: a block of rows that
// moved up or down (text scrolled) is moved on the terminal by deleting and inserting
// lines, a row whose text moved sideways by deleting and inserting characters; runs of
// blanks are erased; a short stretch of cells already right is written again where that
// is shorter than a cursor move; moves take the shortest form (absolute, relative, or a
// carriage return, line feed or backspace); colours are sent only when they change, and a
// blank needs only its background; cells of another foreground scattered among text of one
// colour (the dots of control bytes in the viewer's hex view) may be left for a pass of
// their own, one colour switch for all of them instead of two for each, a blank standing in
// for each meanwhile. Of the ways to draw a frame it sends the shortest, and
// it draws the cursor's row last so that the cursor ends where the screen has it. A full
// repaint clears in the colours of the most common blank and draws only the rest. Larger
// updates and every repaint are wrapped in synchronized output so the terminal shows them
// at once.
//
// The terminal is expected to have autowrap off, no output processing on its line (a line
// feed only moves down) and background colour erase (erased, inserted and deleted cells
// take the current background), as xterm, tmux, VTE and the Linux console have. It may be
// larger than the screen: nothing beyond the screen's edges comes into it.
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
