#pragma once
// A terminal as the screen renderer expects one: autowrap off, no output processing (a line
// feed only moves down), background colour erase (erased, inserted and deleted cells take
// the current background), and a screen of at least 80 x 25. It plays exactly what the
// renderer may send and refuses anything else, so the renderer's unit tests and the
// console's fuzz targets can check that the bytes sent make the terminal show the console's
// screen and hold nothing else. It has its own idea of how the console's colours map onto
// the terminal's, written out apart from the renderer's.
#include <bitset>
#include <string>

#include "toolkit/console/console.h"

inline constexpr int TerminalMaxRows = 30;
inline constexpr int TerminalMaxColumns = 96;

// Colours are terminal colour indexes (ANSI order: 1 red, 2 green, 4 blue, 8 bright); -1 is
// the terminal's own default colour.
struct TerminalCell {
    char32_t glyph;
    int foreground;
    int background;
};

struct ModelTerminal {
    int rows = ConsoleMaxRows;
    int columns = ConsoleMaxColumns;
    bool lineEditHomes = true;  // deleting or inserting lines takes the cursor to column 1
    TerminalCell cells[TerminalMaxRows][TerminalMaxColumns] = {};
    int row = 1;
    int col = 1;
    int foreground = -1;
    int background = -1;
    int cursorShown = -1;       // not known until the bytes say
    bool synchronized = false;  // inside a synchronized update: nothing shows until it ends
    // What was played, by byte: the final bytes of the sequences and the control bytes.
    std::bitset<128> played;
};

// The code point of the glyph the console shows for a byte.
char32_t glyphCodePoint(uint8_t byte);

// Plays the bytes on the terminal; false at the first byte that is not a printable UTF-8
// character, a carriage return, line feed or backspace, or the start of one of the
// renderer's sequences (cursor moves, colours, erasing, inserting and deleting lines and
// characters, clearing, cursor and synchronized-output modes).
bool terminalPlay(ModelTerminal& terminal, const std::string& bytes);

// Where the terminal's top-left corner does not show the screen, in words; empty when it
// does: each cell's glyph and colours (a blank only its background), the cursor shown or
// hidden and where the screen has it, and no synchronized update left open.
std::string terminalDifference(const ModelTerminal& terminal, const ConsoleScreen& screen);
bool terminalShows(const ModelTerminal& terminal, const ConsoleScreen& screen);

// Puts the screen's cells into the terminal's top-left corner as they would look.
void terminalCopyScreen(ModelTerminal& terminal, const ConsoleScreen& screen);
