#include "toolkit/console/boxes.h"

#include "toolkit/console/console.h"

namespace {

constexpr char Horizontal = '\xC4';
constexpr char Vertical = '\xB3';

// The three pieces of one edge line: left end, between cells, right end.
struct EdgePieces {
    char left;
    char junction;
    char right;
};

constexpr EdgePieces ClosedTop{'\xDA', '\xC2', '\xBF'};
constexpr EdgePieces ClosedBottom{'\xC0', '\xC1', '\xD9'};
constexpr EdgePieces OpenEdge{'\xC3', '\xC5', '\xB4'};

void printAt(int row, int column, const std::string& text, bool lineEnd = false) {
    consoleLocate(row, column);
    consolePrint(text, lineEnd);
}

std::string repeated(char ch, int count) {
    return std::string(count > 0 ? static_cast<size_t>(count) : 0, ch);
}

// An edge across `cells` cells of inner width `width`.
std::string edgeLine(const EdgePieces& pieces, int cells, int width) {
    std::string line = pieces.left + repeated(Horizontal, width);
    for (int cell = 1; cell < cells; ++cell)
        line += pieces.junction + repeated(Horizontal, width);
    return line + pieces.right;
}

// A row of framed cells. With blankCells the inner rows are drawn whole, cells blanked;
// without it only the separators are drawn and the cells keep what the screen shows.
void drawGridRow(int top, int left, int cells, int cellWidth, int height, int topClosed,
                 int bottomClosed, bool blankCells) {
    printAt(top, left, edgeLine(topClosed == 1 ? ClosedTop : OpenEdge, cells, cellWidth));
    const std::string side(1, Vertical);
    std::string blanked;
    for (int cell = 0; cell < cells; ++cell)
        blanked += side + repeated(' ', cellWidth);
    blanked += side;
    for (int row = top + 1; row <= top + height; ++row) {
        if (blankCells) {
            printAt(row, left, blanked);
            continue;
        }
        for (int separator = 0; separator <= cells; ++separator)
            printAt(row, left + separator * (cellWidth + 1), side, true);
    }
    printAt(top + height + 1, left,
            edgeLine(bottomClosed == 1 ? ClosedBottom : OpenEdge, cells, cellWidth));
}

// Draws the non-blank bytes of text one cell apart along (rowStep, columnStep); cursorFlag is
// what each move does to the cursor's visibility.
void printOverlay(int row, int column, int rowStep, int columnStep, int cursorFlag,
                  const std::string& text, int foreground, int background) {
    const int savedRow = consoleCursorRow();
    const int savedColumn = consoleCursorCol();
    const ConsoleColors saved = consoleColor(foreground, background);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        const int step = static_cast<int>(i);
        consoleLocate(row + step * rowStep, column + step * columnStep, cursorFlag);
        consolePrint(std::string(1, text[i]));
    }
    consoleLocate(savedRow, savedColumn);
    consoleColor(saved.foreground, saved.background);
}

}  // namespace

// A box is a grid row of one cell: its sides are the two separators.
void DrawBox(int top, int left, int bottom, int right, int topClosed, int bottomClosed) {
    drawGridRow(top, left, 1, right - left - 1, bottom - top - 1, topClosed, bottomClosed, false);
}

void DrawGridRow(int top, int left, int cells, int cellWidth, int height, int topClosed,
                 int bottomClosed) {
    drawGridRow(top, left, cells, cellWidth, height, topClosed, bottomClosed, false);
}

void DrawGridRowClear(int top, int left, int cells, int cellWidth, int height, int topClosed,
                      int bottomClosed) {
    drawGridRow(top, left, cells, cellWidth, height, topClosed, bottomClosed, true);
}

void PrintAcross(int row, int column, const std::string& text, int foreground, int background) {
    printOverlay(row, column, 0, 1, 0, text, foreground, background);
}

void PrintDown(int row, int column, const std::string& text, int foreground, int background) {
    printOverlay(row, column, 1, 0, -1, text, foreground, background);
}
