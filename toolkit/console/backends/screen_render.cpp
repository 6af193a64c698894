#include "toolkit/console/backends/screen_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "toolkit/text/code_page_437.h"

namespace {

// Frames at least this long are wrapped in synchronized output; a few changed cells
// are cheaper sent bare.
constexpr size_t LargeFrameBytes = 256;
constexpr char SyncBegin[] = "\x1b[?2026h";
constexpr char SyncEnd[] = "\x1b[?2026l";
constexpr char ShowCursor[] = "\x1b[?25h";
constexpr char HideCursor[] = "\x1b[?25l";
constexpr char ClearScreen[] = "\x1b[2J";
constexpr char EraseToLineEnd[] = "\x1b[K";
// A row's cells are tried moved sideways by up to this many columns.
constexpr int MaxCellShift = 8;

// The terminal as it will be after out, as the renderer knows it.
struct Writer {
    ScreenView view;
    std::string out;
    // Cells that want another foreground than the frame's main one, on the background set,
    // are left for a later pass that draws them colour by colour (see deferred below).
    bool deferColours = false;
    int mainForeground = -1;
};

// Items first..last of a line (rows of the screen, or cells of a row) move by `by`
// places, towards first when negative.
struct Shift {
    int first;
    int last;
    int by;
};

// ---- Cells ------------------------------------------------------------------------------

bool isBlank(ConsoleCell cell) {
    return cell.ch == ' ' || cell.ch == 0;
}

// A blank shows only its background: the foreground the terminal keeps for it is unseen.
bool looksSame(ConsoleCell a, ConsoleCell b) {
    if (isBlank(a) && isBlank(b)) return a.attr / 16 == b.attr / 16;
    return a.ch == b.ch && a.attr == b.attr;
}

bool rowLooksSame(const ConsoleCell* a, const ConsoleCell* b, int columns) {
    if (std::memcmp(a, b, sizeof(ConsoleCell) * static_cast<size_t>(columns)) == 0) return true;
    for (int col = 0; col < columns; ++col) {
        if (!looksSame(a[col], b[col])) return false;
    }
    return true;
}

// The first column from `from` on where the terminal does not show the wanted row; 0: none.
int nextChange(const ScreenView& view, const ConsoleCell* wanted, int row, int from) {
    for (int col = from; col <= view.columns; ++col) {
        if (!looksSame(wanted[col - 1], view.cells[row - 1][col - 1])) return col;
    }
    return 0;
}

// The background most blanks of the area have; -1 when it has none.
int commonBlankBackground(const ConsoleScreen& screen, int firstRow, int lastRow, int firstCol,
                          int lastCol) {
    int counts[16] = {};
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = firstCol; col <= lastCol; ++col) {
            ConsoleCell cell = screen.cells[row - 1][col - 1];
            if (isBlank(cell)) ++counts[cell.attr / 16];
        }
    }
    int* most = std::max_element(std::begin(counts), std::end(counts));
    return *most > 0 ? static_cast<int>(most - counts) : -1;
}

// ---- Sequences --------------------------------------------------------------------------

// Esc [ count final, the count left out when it is 1, the default.
std::string csi(int count, char final) {
    return "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + final;
}

const std::string& shorter(const std::string& a, const std::string& b) {
    return b.size() < a.size() ? b : a;
}

std::string cursorPosition(int row, int col) {
    std::string text = "\x1b[";
    if (row != 1 || col != 1) text += std::to_string(row);
    if (col != 1) text += ';' + std::to_string(col);
    return text + 'H';
}

// From a row (0: not known) to another, the column kept. A line feed only moves down: the
// terminal's line does no output processing and the cursor is never on its last row there.
std::string rowMove(int from, int to) {
    if (from == to) return "";
    std::string absolute = csi(to, 'd');
    if (from == 0) return absolute;
    if (to < from) return shorter(absolute, csi(from - to, 'A'));
    return shorter(shorter(absolute, csi(to - from, 'B')), std::string(to - from, '\n'));
}

// From a column (0: not known) to another in the same row.
std::string columnMove(int from, int to) {
    if (from == to) return "";
    std::string best = shorter(csi(to, 'G'), to == 1 ? "\r" : "\r" + csi(to - 1, 'C'));
    if (from > 0 && to > from) best = shorter(best, csi(to - from, 'C'));
    if (from > 0 && to < from) {
        best = shorter(best, csi(from - to, 'D'));
        best = shorter(best, std::string(from - to, '\b'));
    }
    return best;
}

// The shortest way from (fromRow, fromCol) to (row, col); 0 where not known.
std::string moveSequence(int fromRow, int fromCol, int row, int col) {
    return shorter(cursorPosition(row, col), rowMove(fromRow, row) + columnMove(fromCol, col));
}

void moveTo(Writer& w, int row, int col) {
    w.out += moveSequence(w.view.cursorRow, w.view.cursorCol, row, col);
    w.view.cursorRow = row;
    w.view.cursorCol = col;
}

// To a row, in whichever column.
void moveToRow(Writer& w, int row) {
    std::string vertical = rowMove(w.view.cursorRow, row);
    std::string home = cursorPosition(row, 1);
    w.out += shorter(home, vertical);
    if (home.size() <= vertical.size()) w.view.cursorCol = 1;
    w.view.cursorRow = row;
}

// ---- Colours ----------------------------------------------------------------------------

std::string colourCode(int colour, int normalBase, int brightBase) {
    int index = terminalColourIndex(colour);
    return std::to_string(index < 8 ? normalBase + index : brightBase + index - 8);
}

// The colour change that lets cell be written, applied to foreground and background (-1:
// not known); a blank needs only its background.
std::string colourChange(int& foreground, int& background, ConsoleCell cell) {
    bool newForeground = foreground < 0 || (!isBlank(cell) && cell.attr % 16 != foreground);
    bool newBackground = cell.attr / 16 != background;
    if (!newForeground && !newBackground) return "";
    std::string text = "\x1b[";
    if (newForeground) text += colourCode(cell.attr % 16, 30, 90);
    if (newForeground && newBackground) text += ';';
    if (newBackground) text += colourCode(cell.attr / 16, 40, 100);
    if (newForeground) foreground = cell.attr % 16;
    if (newBackground) background = cell.attr / 16;
    return text + 'm';
}

void setBackground(Writer& w, int background) {
    ConsoleCell blank{' ', static_cast<uint8_t>(background * 16)};
    w.out += colourChange(w.view.foreground, w.view.background, blank);
}

// The background for the blanks a shift brings in: fill, or (-1) whatever is set.
void chooseFill(Writer& w, int fill) {
    if (fill >= 0 || w.view.background < 0) setBackground(w, std::max(fill, 0));
}

// What the terminal puts where it erases, inserts or deletes: blanks in the current
// background (background colour erase, which xterm, tmux, VTE and the Linux console do).
ConsoleCell erasedCell(const ScreenView& view) {
    return {' ', static_cast<uint8_t>(view.foreground + 16 * view.background)};
}

// ---- Cells on the terminal ----------------------------------------------------------------

void writeCell(Writer& w, ConsoleCell cell) {
    ScreenView& view = w.view;
    w.out += colourChange(view.foreground, view.background, cell);
    w.out += cp437Glyph(cell.ch);
    view.cells[view.cursorRow - 1][view.cursorCol - 1] = {cell.ch, erasedCell(view).attr};
    // Past the last column the cursor stays put (autowrap off) or moves on (a wider
    // terminal); either way the next cell needs a move.
    view.cursorCol = view.cursorCol < view.columns ? view.cursorCol + 1 : 0;
}

// Blanks count cells from the cursor, which stays; to the screen's edge erasing to the line's
// end serves (what lies beyond the screen is no part of it).
void eraseCells(Writer& w, int count) {
    ScreenView& view = w.view;
    bool toEdge = view.cursorCol + count - 1 == view.columns;
    w.out += toEdge ? shorter(EraseToLineEnd, csi(count, 'X')) : csi(count, 'X');
    ConsoleCell* row = view.cells[view.cursorRow - 1];
    std::fill(row + view.cursorCol - 1, row + view.cursorCol - 1 + count, erasedCell(view));
}

// The bytes writing cells from..to-1 of a row again would take, then next's colours.
size_t rewriteBytes(const ScreenView& view, int row, int from, int to, const ConsoleCell* next) {
    int foreground = view.foreground;
    int background = view.background;
    size_t bytes = 0;
    for (int col = from; col < to; ++col) {
        ConsoleCell cell = view.cells[row - 1][col - 1];
        bytes += colourChange(foreground, background, cell).size() + cp437Glyph(cell.ch).size();
    }
    return bytes + (next ? colourChange(foreground, background, *next).size() : 0);
}

// Gets the cursor to (row, col): by a move, or by writing again the cells before it in the
// row when that is shorter (they already show what they should, so writing them changes
// nothing). next is the cell to be drawn there, whose colours count too.
void reach(Writer& w, int row, int col, const ConsoleCell* next) {
    ScreenView& view = w.view;
    std::string move = moveSequence(view.cursorRow, view.cursorCol, row, col);
    int foreground = view.foreground;
    int background = view.background;
    size_t best = move.size() + (next ? colourChange(foreground, background, *next).size() : 0);
    int rewriteFrom = 0;
    if (view.cursorRow == row) {
        // From where the cursor is, or from the row's start after a carriage return.
        for (int from : {view.cursorCol, 1}) {
            size_t start = from == view.cursorCol ? 0 : 1;
            if (from < 1 || from >= col || start + static_cast<size_t>(col - from) >= best)
                continue;
            size_t bytes = start + rewriteBytes(view, row, from, col, next);
            if (bytes < best) {
                best = bytes;
                rewriteFrom = from;
            }
        }
    }
    if (rewriteFrom == 0) {
        moveTo(w, row, col);
        return;
    }
    if (rewriteFrom != view.cursorCol) w.out += '\r';
    view.cursorCol = rewriteFrom;
    for (int at = rewriteFrom; at < col; ++at)
        writeCell(w, view.cells[row - 1][at - 1]);
}

// Whether a cell is left for the later pass: one that would switch the foreground away from
// the frame's main one and back again, as the control bytes' dots among the hex view's text
// do.
bool deferred(const Writer& w, ConsoleCell cell) {
    return w.deferColours && !isBlank(cell) && w.view.foreground >= 0 &&
           cell.attr / 16 == w.view.background && cell.attr % 16 != w.mainForeground;
}

// The foreground most of the cells to be drawn have (blanks have none); -1 when none has.
int mainForeground(const ScreenView& view, const ConsoleScreen& screen) {
    int counts[16] = {};
    for (int row = 0; row < screen.rows; ++row) {
        for (int col = 0; col < screen.columns; ++col) {
            const ConsoleCell cell = screen.cells[row][col];
            if (!isBlank(cell) && !looksSame(cell, view.cells[row][col])) ++counts[cell.attr % 16];
        }
    }
    int* most = std::max_element(std::begin(counts), std::end(counts));
    return *most > 0 ? static_cast<int>(most - counts) : -1;
}

// Whether the changed blank at col is better erased than written: it starts a run of wanted
// blanks in one background; count is how many of them need drawing. Either way the cursor
// then goes on to the next change in the row, or to endCol (0: nowhere in particular).
bool eraseIsShorter(const Writer& w, const ConsoleCell* wanted, int row, int col, int endCol,
                    int& count) {
    const ScreenView& view = w.view;
    int end = col;
    while (end < view.columns && isBlank(wanted[end]) && looksSame(wanted[end], wanted[col - 1]))
        ++end;
    int last = col;
    for (int at = col; at <= end; ++at) {
        if (!looksSame(wanted[at - 1], view.cells[row - 1][at - 1])) last = at;
    }
    count = last - col + 1;
    int after = last < view.columns ? nextChange(view, wanted, row, last + 1) : 0;
    int target = after > 0 ? after : endCol;
    auto onwards = [&](int from) {
        return target > 0 ? moveSequence(row, from, row, target).size() : 0;
    };
    std::string erase = end == view.columns ? EraseToLineEnd : csi(count, 'X');
    size_t writeBytes = static_cast<size_t>(count) + onwards(last < view.columns ? last + 1 : 0);
    if (end == view.columns) count = end - col + 1;
    return erase.size() + onwards(col) < writeBytes;
}

// Draws the cells of a row the terminal does not show yet, left to right; endCol is where
// the cursor is best left (0: anywhere).
void drawRow(Writer& w, const ConsoleScreen& screen, int row, int endCol) {
    const ConsoleCell* wanted = screen.cells[row - 1];
    for (int col = nextChange(w.view, wanted, row, 1); col > 0;) {
        // A cell left for later has a blank in the colours set stand in for it: the cursor
        // passes on at the cost of one byte, and the later pass puts the cell right.
        const bool later = deferred(w, wanted[col - 1]);
        const ConsoleCell standIn{' ', erasedCell(w.view).attr};
        reach(w, row, col, later ? &standIn : &wanted[col - 1]);
        int count = 0;
        if (later) {
            writeCell(w, standIn);
            count = 1;
        } else if (isBlank(wanted[col - 1]) && eraseIsShorter(w, wanted, row, col, endCol, count)) {
            w.out += colourChange(w.view.foreground, w.view.background, wanted[col - 1]);
            eraseCells(w, count);
        } else {
            writeCell(w, wanted[col - 1]);
            count = 1;
        }
        col = col + count <= w.view.columns ? nextChange(w.view, wanted, row, col + count) : 0;
    }
}

// ---- Moving blocks ------------------------------------------------------------------------

// Applies a shift to a line of items: copy(to, from) moves one, clear(at) blanks one left
// behind.
template <typename Copy, typename Clear>
void shiftLine(const Shift& shift, Copy copy, Clear clear) {
    int n = std::abs(shift.by);
    if (shift.by < 0) {
        for (int at = shift.first; at <= shift.last - n; ++at)
            copy(at, at + n);
        for (int at = shift.last - n + 1; at <= shift.last; ++at)
            clear(at);
    } else {
        for (int at = shift.last; at >= shift.first + n; --at)
            copy(at, at - n);
        for (int at = shift.first; at < shift.first + n; ++at)
            clear(at);
    }
}

// A block moves by deleting n lines (or characters) at the end it moves towards and
// inserting n at the other: what lies beyond the block, on the screen or past its edge,
// ends where it was, however large the terminal is.
int deletePlace(const Shift& shift) {
    return shift.by < 0 ? shift.first : shift.last + 1 - std::abs(shift.by);
}

int insertPlace(const Shift& shift) {
    return shift.by < 0 ? shift.last + 1 - std::abs(shift.by) : shift.first;
}

// Deleting or inserting lines takes the cursor to the left margin on some terminals and
// leaves it where it was on others: only column 1 stays known.
void lineEdit(Writer& w, int count, char final) {
    w.out += csi(count, final);
    if (w.view.cursorCol != 1) w.view.cursorCol = 0;
}

void shiftRows(Writer& w, const Shift& shift) {
    int n = std::abs(shift.by);
    moveToRow(w, deletePlace(shift));
    lineEdit(w, n, 'M');
    moveToRow(w, insertPlace(shift));
    lineEdit(w, n, 'L');
    ScreenView& view = w.view;
    shiftLine(
        shift,
        [&view](int to, int from) {
            std::memcpy(view.cells[to - 1], view.cells[from - 1], sizeof view.cells[0]);
        },
        [&view](int at) {
            std::fill(std::begin(view.cells[at - 1]), std::end(view.cells[at - 1]),
                      erasedCell(view));
        });
}

void shiftCells(Writer& w, int row, const Shift& shift) {
    int n = std::abs(shift.by);
    moveTo(w, row, deletePlace(shift));
    w.out += csi(n, 'P');
    moveTo(w, row, insertPlace(shift));
    w.out += csi(n, '@');
    ConsoleCell* cells = w.view.cells[row - 1];
    ConsoleCell blank = erasedCell(w.view);
    shiftLine(
        shift, [cells](int to, int from) { cells[to - 1] = cells[from - 1]; },
        [cells, blank](int at) { cells[at - 1] = blank; });
}

// The sideways move of the changed part of a row that puts most of its cells right.
std::optional<Shift> bestCellShift(const ScreenView& view, const ConsoleCell* wanted, int row) {
    int first = nextChange(view, wanted, row, 1);
    int last = first;
    for (int col = first; col > 0;
         col = col < view.columns ? nextChange(view, wanted, row, col + 1) : 0)
        last = col;
    // At least half the changed stretch must come right.
    int bestMatches = (last - first + 1) / 2;
    std::optional<Shift> best;
    for (int n = 1; n <= std::min(MaxCellShift, last - first); ++n) {
        for (int by : {-n, n}) {
            int matches = 0;
            for (int col = std::max(first, first + by); col <= std::min(last, last + by); ++col)
                matches += looksSame(wanted[col - 1], view.cells[row - 1][col - by - 1]);
            if (matches > bestMatches) {
                bestMatches = matches;
                best = Shift{first, last, by};
            }
        }
    }
    return best;
}

// The cells a shift leaves behind, as (first, last) places of its line.
std::pair<int, int> leftBehind(const Shift& shift) {
    int n = std::abs(shift.by);
    return shift.by < 0 ? std::pair{shift.last + 1 - n, shift.last}
                        : std::pair{shift.first, shift.first + n - 1};
}

// Runs draw on a copy of the writer's terminal; the bytes it sends are the copy's only.
template <typename Draw>
Writer tryOut(const Writer& w, Draw draw) {
    Writer trial{w.view, {}, w.deferColours, w.mainForeground};
    draw(trial);
    return trial;
}

void adopt(Writer& w, Writer&& trial) {
    w.view = trial.view;
    w.out += trial.out;
}

// Brings one row up to date: its changes drawn, or first its cells moved sideways when
// that is shorter, with the background chosen for the cells the move leaves behind.
void updateRow(Writer& w, const ConsoleScreen& screen, int row, int endCol) {
    const ConsoleCell* wanted = screen.cells[row - 1];
    if (rowLooksSame(wanted, w.view.cells[row - 1], w.view.columns)) return;
    std::optional<Shift> shift = bestCellShift(w.view, wanted, row);
    if (!shift) {
        drawRow(w, screen, row, endCol);
        return;
    }
    Writer best = tryOut(w, [&](Writer& t) { drawRow(t, screen, row, endCol); });
    auto [from, to] = leftBehind(*shift);
    for (int fill : {-1, commonBlankBackground(screen, row, row, from, to)}) {
        Writer shifted = tryOut(w, [&](Writer& t) {
            chooseFill(t, fill);
            shiftCells(t, row, *shift);
            drawRow(t, screen, row, endCol);
        });
        if (shifted.out.size() < best.out.size()) best = std::move(shifted);
    }
    adopt(w, std::move(best));
}

// The move of a block of whole rows, up (-1) or down (1), that puts most changed rows right.
std::optional<Shift> bestRowShift(const ScreenView& view, const ConsoleScreen& screen,
                                  int direction) {
    auto same = [&](int wantedRow, int shownRow) {
        return rowLooksSame(screen.cells[wantedRow - 1], view.cells[shownRow - 1], screen.columns);
    };
    bool changed[ConsoleMaxRows + 1] = {};
    bool anyChanged = false;
    for (int row = 1; row <= screen.rows; ++row) {
        changed[row] = !same(row, row);
        anyChanged = anyChanged || changed[row];
    }
    std::optional<Shift> best;
    int bestRows = 0;
    for (int n = 1; anyChanged && n < screen.rows; ++n) {
        int by = direction * n;
        int start = 0;
        int rowsRight = 0;
        for (int row = 1; row <= screen.rows + 1; ++row) {
            int from = row - by;
            bool moved = row <= screen.rows && from >= 1 && from <= screen.rows && same(row, from);
            if (moved) {
                start = start ? start : row;
                rowsRight += changed[row];
            } else if (start) {
                if (rowsRight > bestRows) {
                    bestRows = rowsRight;
                    best = by < 0 ? Shift{start, row - 1 + n, by} : Shift{start - n, row - 1, by};
                }
                start = 0;
                rowsRight = 0;
            }
        }
    }
    return best;
}

// ---- Frames -------------------------------------------------------------------------------

// A full repaint clears the screen in the colours of its most common blank and then draws
// only what differs from that.
void clearAll(Writer& w, const ConsoleScreen& screen) {
    int counts[256] = {};
    for (int row = 0; row < screen.rows; ++row) {
        for (int col = 0; col < screen.columns; ++col) {
            if (isBlank(screen.cells[row][col])) ++counts[screen.cells[row][col].attr];
        }
    }
    auto attr =
        static_cast<uint8_t>(std::max_element(std::begin(counts), std::end(counts)) - counts);
    screenViewForget(w.view);
    w.view.known = true;
    w.view.columns = screen.columns;
    w.view.rows = screen.rows;
    // Every attribute reset first, so nothing another program left stays on.
    w.out += "\x1b[0;" + colourCode(attr % 16, 30, 90) + ';' + colourCode(attr / 16, 40, 100) +
             'm' + ClearScreen;
    w.view.foreground = attr % 16;
    w.view.background = attr / 16;
    for (auto& row : w.view.cells)
        std::fill(std::begin(row), std::end(row), erasedCell(w.view));
}

// One way to draw the frame: rows the block shift leaves alone first, then the shift (its
// exposed rows blanked in fill, -1: the colours set then), then the block's rows; with
// deferColours, the cells left for later then, one colour after the other; the cursor's
// row last, so that the terminal's cursor ends as near the screen's as it can.
Writer drawFrame(const Writer& start, const ConsoleScreen& screen, const std::optional<Shift>& rows,
                 int fill, bool deferColours) {
    Writer w = start;
    w.deferColours = deferColours;
    int cursorRow = screen.cursorVisible ? screen.cursorRow : 0;
    auto inBlock = [&rows](int row) { return rows && row >= rows->first && row <= rows->last; };
    for (int row = 1; row <= screen.rows; ++row) {
        if (!inBlock(row) && row != cursorRow) updateRow(w, screen, row, 0);
    }
    if (rows) {
        chooseFill(w, fill);
        shiftRows(w, *rows);
        for (int row = rows->first; row <= rows->last; ++row) {
            if (row != cursorRow) updateRow(w, screen, row, 0);
        }
    }
    w.deferColours = false;
    for (int row = 1; deferColours && row <= screen.rows; ++row) {
        if (row != cursorRow) updateRow(w, screen, row, 0);
    }
    if (cursorRow) {
        updateRow(w, screen, cursorRow, screen.cursorCol);
        reach(w, cursorRow, screen.cursorCol, nullptr);
    }
    return w;
}

bool needsRepaint(const ScreenView& view, const ConsoleScreen& screen) {
    return !view.known || view.columns != screen.columns || view.rows != screen.rows;
}

// The shortest of the ways to draw the frame: without moving rows, or moving the best
// block up or down, its exposed rows blanked in the colours set or in their common one;
// each with the cells of other foregrounds drawn where they come or left for a pass of
// their own (cheaper where many short ones lie among text of one colour).
Writer drawCells(const ScreenView& view, const ConsoleScreen& screen) {
    Writer start{view, {}};
    if (needsRepaint(view, screen)) clearAll(start, screen);
    // The same for every way of drawing the frame tried below.
    start.mainForeground = mainForeground(start.view, screen);
    std::optional<Writer> best;
    auto tryFrame = [&](const std::optional<Shift>& rows, int fill) {
        for (bool deferColours : {false, true}) {
            Writer w = drawFrame(start, screen, rows, fill, deferColours);
            if (!best || w.out.size() < best->out.size()) best = std::move(w);
        }
    };
    tryFrame(std::nullopt, -1);
    for (int direction : {-1, 1}) {
        std::optional<Shift> rows = bestRowShift(start.view, screen, direction);
        if (!rows) continue;
        auto [from, to] = leftBehind(*rows);
        for (int fill : {-1, commonBlankBackground(screen, from, to, 1, screen.columns)})
            tryFrame(rows, fill);
    }
    return *best;
}

void setCursorShown(ScreenView& view, std::string& out, bool shown) {
    if (view.cursorShown != static_cast<int>(shown)) out += shown ? ShowCursor : HideCursor;
    view.cursorShown = shown;
}

}  // namespace

void screenViewForget(ScreenView& view) {
    view = ScreenView{};
}

std::string screenRender(ScreenView& view, const ConsoleScreen& screen) {
    // A repaint comes as one picture, the clear and what is drawn on it together.
    bool whole = needsRepaint(view, screen);
    Writer drawn = drawCells(view, screen);
    view = drawn.view;
    bool large = whole || drawn.out.size() >= LargeFrameBytes;
    std::string frame;
    if (large) {
        // The cursor hides while a large frame is drawn, for terminals that show the
        // frame as it comes in.
        frame += SyncBegin;
        setCursorShown(view, frame, false);
    }
    frame += drawn.out;
    setCursorShown(view, frame, screen.cursorVisible);
    if (large) frame += SyncEnd;
    return frame;
}

int terminalColourIndex(int colour) {
    return (colour & 8) | (colour & 1) << 2 | (colour & 2) | (colour & 4) >> 2;
}
