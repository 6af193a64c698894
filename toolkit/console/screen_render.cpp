#include "toolkit/console/screen_render.h"

#include <cstring>

#include "toolkit/console/cp437.h"

namespace {

// Frames at least this long are wrapped in synchronized output; a few changed cells
// are cheaper sent bare.
constexpr size_t LargeFrameBytes = 256;
constexpr char SyncBegin[] = "\x1b[?2026h";
constexpr char SyncEnd[] = "\x1b[?2026l";
constexpr char ShowCursor[] = "\x1b[?25h";
constexpr char HideCursor[] = "\x1b[?25l";
// Default colours first, so the clear does not paint a leftover background.
constexpr char ClearAll[] = "\x1b[0m\x1b[2J";

void moveTo(ScreenView& view, std::string& out, int row, int col) {
    if (view.cursorRow == row && view.cursorCol == col) return;
    out += "\x1b[";
    if (row != 1 || col != 1) out += std::to_string(row);
    if (col != 1) out += ';' + std::to_string(col);
    out += 'H';
    view.cursorRow = row;
    view.cursorCol = col;
}

std::string colourCode(int colour, int normalBase, int brightBase) {
    int index = terminalColourIndex(colour);
    return std::to_string(index < 8 ? normalBase + index : brightBase + index - 8);
}

void setColours(ScreenView& view, std::string& out, uint8_t attr) {
    int foreground = attr % 16;
    int background = attr / 16;
    bool newForeground = foreground != view.foreground;
    bool newBackground = background != view.background;
    if (!newForeground && !newBackground) return;
    out += "\x1b[";
    if (newForeground) out += colourCode(foreground, 30, 90);
    if (newForeground && newBackground) out += ';';
    if (newBackground) out += colourCode(background, 40, 100);
    out += 'm';
    view.foreground = foreground;
    view.background = background;
}

void drawCell(ScreenView& view, std::string& out, int row, int col, ConsoleCell cell) {
    moveTo(view, out, row, col);
    setColours(view, out, cell.attr);
    out += cp437Glyph(cell.ch);
    view.cells[row - 1][col - 1] = cell;
    // Past the last column the cursor stays put (autowrap off) or moves on (a wider
    // terminal); either way the next cell needs a move.
    view.cursorCol = col < ConsoleMaxColumns ? col + 1 : 0;
}

bool sameCell(ConsoleCell a, ConsoleCell b) {
    return a.ch == b.ch && a.attr == b.attr;
}

// Draws every cell that differs from the view, or every cell of a full repaint.
std::string drawCells(ScreenView& view, const ConsoleScreen& screen) {
    std::string out;
    bool full = !view.known || view.columns != screen.columns || view.rows != screen.rows;
    if (full) {
        screenViewForget(view);
        view.known = true;
        view.columns = screen.columns;
        view.rows = screen.rows;
        out += ClearAll;
    }
    const size_t rowBytes = sizeof(ConsoleCell) * static_cast<size_t>(screen.columns);
    for (int row = 1; row <= screen.rows; ++row) {
        const ConsoleCell* wanted = screen.cells[row - 1];
        const ConsoleCell* shown = view.cells[row - 1];
        if (!full && std::memcmp(wanted, shown, rowBytes) == 0) continue;
        for (int col = 1; col <= screen.columns; ++col) {
            if (full || !sameCell(wanted[col - 1], shown[col - 1]))
                drawCell(view, out, row, col, wanted[col - 1]);
        }
    }
    return out;
}

void placeCursor(ScreenView& view, std::string& out, const ConsoleScreen& screen) {
    if (!screen.cursorVisible) {
        if (view.cursorShown != 0) out += HideCursor;
        view.cursorShown = 0;
        return;
    }
    moveTo(view, out, screen.cursorRow, screen.cursorCol);
    if (view.cursorShown != 1) out += ShowCursor;
    view.cursorShown = 1;
}

}  // namespace

void screenViewForget(ScreenView& view) {
    view = ScreenView{};
}

std::string screenRender(ScreenView& view, const ConsoleScreen& screen) {
    std::string cells = drawCells(view, screen);
    bool large = cells.size() >= LargeFrameBytes;
    std::string frame;
    if (large) {
        // The cursor hides while a large frame is drawn, for terminals that show the
        // frame as it comes in.
        frame += SyncBegin;
        if (view.cursorShown != 0) frame += HideCursor;
        view.cursorShown = 0;
    }
    frame += cells;
    placeCursor(view, frame, screen);
    if (large) frame += SyncEnd;
    return frame;
}

int terminalColourIndex(int colour) {
    return (colour & 8) | (colour & 1) << 2 | (colour & 2) | (colour & 4) >> 2;
}
