#include "toolkit/viewer/text_viewer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/screen_helpers.h"
#include "toolkit/files/file_bytes.h"
#include "toolkit/files/file_lookup.h"
#include "toolkit/numbers/number_format.h"
#include "toolkit/viewer/line_index.h"
#include "toolkit/viewer/viewer_rows.h"
#include "toolkit/viewer/viewer_search.h"

namespace {

constexpr int MaxFileLines = 10000;
constexpr int PageRows = 23;
constexpr int PageColumns = WindowColumns;
constexpr int FieldColumn = 66;
constexpr int BottomRow = 25;
const std::string Legend = "<Lf><Rg><Home><End> <Up><Dw><Pu><Pd><CtlPu><CtlPd> <ESC>";
const std::string HexLegend = "<Up><Dw><Pu><Pd><CtlPu><CtlPd> <F2>Text </>Find <N>ext <ESC>";
// The bottom row up to column 79; column 80 is never written, so nothing scrolls.
const std::string BlankBottomRow(79, ' ');
const std::string KeyFind{"/"};
const std::string KeyNext{"N"};  // n as well: the viewer upper-cases its keys

enum class View { Text, Hex };

// The match a search found, in the view it was found in: in the text view `at` is the
// line and `column` the byte in it (from 0), in the hex view `at` is the file offset.
struct Match {
    View view;
    int64_t at;
    int64_t column;
    int length;
};

struct ViewerState {
    // The lines shown: an array given in memory, or else the file's lines, read from the
    // file as they are shown or searched.
    const std::vector<std::string>* lines = nullptr;
    FileBytes file;
    LineIndex index;
    int top = 0;
    int64_t left = 0;
    int64_t maxLen = 0;
    int count = 0;
    View shown = View::Text;
    int64_t hexTop = 0;    // hex rows scrolled off above the window
    int64_t hexEntry = 0;  // the hexTop F2 set
    std::string searchText;
    std::string searchBytes;
    std::optional<Match> match;
};

int64_t lastTop(const ViewerState& view) {
    return view.count - PageRows;
}
int64_t lastLeft(const ViewerState& view) {
    return view.maxLen - PageColumns;
}
bool fromFile(const ViewerState& view) {
    return view.lines == nullptr;
}

// Up to `length` bytes of line k from byte `from` on (0 = its first byte).
std::string linePart(ViewerState& view, int k, int64_t from, int64_t length) {
    if (!fromFile(view)) {
        const std::string& line = (*view.lines)[static_cast<size_t>(k)];
        return from < static_cast<int64_t>(line.size())
                   ? line.substr(static_cast<size_t>(from), static_cast<size_t>(length))
                   : "";
    }
    const auto line = static_cast<size_t>(k);
    length = std::min(length, view.index.lengths[line] - from);
    return length > 0 ? fileBytesRead(view.file, view.index.starts[line] + from, length) : "";
}

// A field of the given width; a value beyond what an int holds shows as "E"s all the same.
std::string decField(int64_t value, int width) {
    return DecZeroPadStr(static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)), width);
}

int64_t lastHexTop(const ViewerState& view) {
    return (view.file.size + HexRowBytes - 1) / HexRowBytes - PageRows;
}

// Upper limit first, lower limit last: a text shorter than the page never scrolls.
int64_t clamped(int64_t at, int64_t last) {
    return std::max<int64_t>(std::min(at, last), 0);
}

void drawTopField(const ViewerState& view) {
    consoleColor(LightGrey, Blue);
    consoleLocate(1, FieldColumn);
    if (view.shown == View::Hex)
        consolePrint("Len:" + hexField(view.file.size));
    else
        consolePrint("V:" + DecZeroPadStr(view.count, 4) + " H:" + decField(view.maxLen, 3));
}

void drawFrame(const std::string& title, const ViewerState& view) {
    consoleColor(LightGrey, Blue);
    consoleClear();
    consoleLocate(1, 4);
    consolePrint(title);
    drawTopField(view);
    consoleLocate(BottomRow, 4);
    consolePrint(Legend);
}

// The bottom row back as the view has it, after a prompt or a message; the position field
// comes with the next page.
void drawLegend(const ViewerState& view) {
    consoleColor(LightGrey, Blue);
    consoleLocate(BottomRow, 1);
    consolePrint(BlankBottomRow);
    consoleLocate(BottomRow, 4);
    consolePrint(view.shown == View::Hex ? HexLegend : Legend);
}

// A window row, each run of cells of one attribute printed in its colours.
void printRow(int screenRow, const WindowRow& row) {
    consoleLocate(screenRow, 3);
    for (size_t from = 0, to; from < row.text.size(); from = to) {
        for (to = from + 1; to < row.text.size() && row.attrs[to] == row.attrs[from];)
            ++to;
        consoleColor(row.attrs[from] % 16, row.attrs[from] / 16);
        consolePrint(row.text.substr(from, to - from));
    }
}

MarkRange markIn(const ViewerState& view, View in, int64_t line) {
    const std::optional<Match>& match = view.match;
    if (!match || match->view != in || (in == View::Text && match->at != line)) return {};
    const int64_t start = in == View::Text ? match->column : match->at;
    return {start, start + match->length};
}

// Only the part of each line that the window shows is read.
void drawTextRows(ViewerState& view) {
    for (int row = 1; row <= PageRows; ++row) {
        const int k = view.top + row;
        const std::string shown = k <= view.count ? linePart(view, k, view.left, PageColumns) : "";
        const MarkRange mark = markIn(view, View::Text, k);
        printRow(row + 1, textWindowRow(shown, 0, {mark.start - view.left, mark.end - view.left}));
    }
}

// Only the page's bytes are read from the file, whatever its size.
void drawHexRows(ViewerState& view) {
    const int64_t first = view.hexTop * HexRowBytes;
    const std::string bytes = fileBytesRead(view.file, first, PageRows * HexRowBytes);
    const MarkRange mark = markIn(view, View::Hex, 0);
    for (int row = 0; row < PageRows; ++row) {
        const size_t at = static_cast<size_t>(row) * HexRowBytes;
        // Rows past the end of the file are blank.
        printRow(row + 2, at < bytes.size()
                              ? hexWindowRow(first + static_cast<int64_t>(at),
                                             std::string_view(bytes).substr(at, HexRowBytes), mark)
                              : textWindowRow("", 0, {}));
    }
}

void drawPage(ViewerState& view) {
    consoleColor(LightGrey, Blue);
    consoleLocate(BottomRow, FieldColumn);
    if (view.shown == View::Hex) {
        consolePrint("Ofs:" + hexField(view.hexTop * HexRowBytes));
        drawHexRows(view);
    } else {
        consolePrint("L:" + DecZeroPadStr(view.top + 1, 4) + " P:" + decField(view.left + 1, 3));
        drawTextRows(view);
    }
    consoleColor(LightGrey, Black);
}

// ---- Keys ----------------------------------------------------------------------------------

enum class Axis { Rows, Columns };
enum class Goal { By, First, Last };

struct Move {
    const std::string& key;
    Axis axis;
    Goal goal;
    int amount;
};

// The keys that move the page: by lines (hex rows in the hex view) or by columns.
const Move Moves[] = {
    {KeyDown, Axis::Rows, Goal::By, 1},        {KeyUp, Axis::Rows, Goal::By, -1},
    {KeyCtrlDown, Axis::Rows, Goal::By, 4},    {KeyCtrlUp, Axis::Rows, Goal::By, -4},
    {KeyPgDn, Axis::Rows, Goal::By, PageRows}, {KeyPgUp, Axis::Rows, Goal::By, -PageRows},
    {KeyCtrlPgDn, Axis::Rows, Goal::Last, 0},  {KeyCtrlPgUp, Axis::Rows, Goal::First, 0},
    {KeyHome, Axis::Columns, Goal::First, 0},  {KeyEnd, Axis::Columns, Goal::Last, 0},
    {KeyLeft, Axis::Columns, Goal::By, -1},    {KeyRight, Axis::Columns, Goal::By, 1},
};

int64_t moved(int64_t at, const Move& move, int64_t last) {
    if (move.goal == Goal::By) at += move.amount;
    if (move.goal == Goal::First) at = 0;
    if (move.goal == Goal::Last) at = last;
    return clamped(at, last);
}

void applyMove(const Move& move, ViewerState& view) {
    if (view.shown == View::Hex) {
        // A hex row always fits the window: sideways keys have nothing to move.
        if (move.axis == Axis::Rows) view.hexTop = moved(view.hexTop, move, lastHexTop(view));
    } else if (move.axis == Axis::Rows) {
        view.top = static_cast<int>(moved(view.top, move, lastTop(view)));
    } else {
        view.left = moved(view.left, move, lastLeft(view));
    }
}

// The line that holds the byte at a file offset.
int lineHolding(const ViewerState& view, int64_t offset) {
    const auto first = view.index.starts.begin() + 1;
    return static_cast<int>(std::upper_bound(first, first + view.count, offset) - first);
}

// F2: text view to hex view and back, both of the same file. The hex view opens at the
// row that holds the start of the top line; back in the text view, the top line is the
// one that holds the top hex row's first byte, or where it was if the hex view did not
// move. A match found in one view is not marked in the other.
void toggleView(ViewerState& view) {
    if (view.shown == View::Hex) {
        if (view.hexTop != view.hexEntry)
            view.top = static_cast<int>(
                clamped(lineHolding(view, view.hexTop * HexRowBytes) - 1, lastTop(view)));
        view.shown = View::Text;
    } else {
        // Lines given without a file have no bytes to show.
        if (!fromFile(view)) return;
        view.shown = View::Hex;
        const int64_t lineStart = view.index.starts[static_cast<size_t>(view.top + 1)];
        view.hexTop = view.hexEntry = clamped(lineStart / HexRowBytes, lastHexTop(view));
    }
    view.match.reset();
    drawTopField(view);
    drawLegend(view);
}

// A message in place of the legend, white on light red, until the next key, which does
// nothing else; the page stays as it is.
void showMessage(const ViewerState& view, std::string text) {
    MsgLine(0, BottomRow, LightRed, White, text);
    std::string key;
    WaitKey(key);
    MsgLine(1, BottomRow, LightRed, White, text);
    drawLegend(view);
}

bool matchOnPage(const ViewerState& view) {
    if (!view.match || view.match->view != view.shown) return false;
    if (view.shown == View::Text)
        return view.match->at > view.top && view.match->at <= view.top + PageRows;
    const int64_t row = view.match->at / HexRowBytes;
    return row >= view.hexTop && row < view.hexTop + PageRows;
}

std::optional<Match> findInView(ViewerState& view, bool afterMatch) {
    const int length = static_cast<int>(view.searchBytes.size());
    if (view.shown == View::Hex) {
        const int64_t from = afterMatch ? view.match->at + 1 : view.hexTop * HexRowBytes;
        const int64_t at = fileBytesFind(view.file, view.searchBytes, from);
        if (at < 0) return std::nullopt;
        return Match{View::Hex, at, 0, length};
    }
    const int line = afterMatch ? static_cast<int>(view.match->at) : view.top + 1;
    const int64_t column = afterMatch ? view.match->column + 1 : 0;
    std::optional<LineMatch> found =
        fromFile(view) ? findInFileLines(view.file, view.index, view.searchBytes, line, column)
                       : findInLines(*view.lines, view.count, view.searchBytes, line, column);
    if (!found) return std::nullopt;
    return Match{View::Text, found->line, found->column, length};
}

// Scrolls as little as brings the match onto the page: its line (or its first hex row)
// to the top, its start (and as much of it as fits) into the window.
void bringIntoView(ViewerState& view, const Match& match) {
    if (match.view == View::Hex) {
        const int64_t first = match.at / HexRowBytes;
        const int64_t last = (match.at + match.length - 1) / HexRowBytes;
        if (first < view.hexTop || last >= view.hexTop + PageRows)
            view.hexTop = clamped(first, lastHexTop(view));
        return;
    }
    if (match.at <= view.top || match.at > view.top + PageRows)
        view.top = static_cast<int>(clamped(match.at - 1, lastTop(view)));
    const int shown = std::min(match.length, PageColumns);
    if (match.column < view.left)
        view.left = match.column;
    else if (match.column + shown > view.left + PageColumns)
        view.left = match.column + shown - PageColumns;
}

// Searches on from the match on the page, or else from the top of the page; no match
// leaves the page and its mark as they were.
void showNextMatch(ViewerState& view, bool afterMatch) {
    std::optional<Match> found = findInView(view, afterMatch);
    if (!found) {
        showMessage(view, "Not found: " + view.searchText);
        return;
    }
    view.match = found;
    bringIntoView(view, *found);
}

void findTyped(ViewerState& view) {
    const std::string typed = searchPrompt();
    drawLegend(view);
    if (typed.empty()) return;
    std::optional<std::string> bytes = searchBytes(typed);
    if (!bytes) {
        showMessage(view, "&H takes pairs of hex digits: " + typed);
        return;
    }
    view.searchText = typed;
    view.searchBytes = *bytes;
    showNextMatch(view, false);
}

// N before any search does nothing, as every key the viewer has no use for.
void findNext(ViewerState& view) {
    if (!view.searchBytes.empty()) showNextMatch(view, matchOnPage(view));
}

struct Command {
    const std::string& key;
    void (*run)(ViewerState&);
};

const Command Commands[] = {{KeyF2, toggleView}, {KeyFind, findTyped}, {KeyNext, findNext}};

// Applies one upper-cased key; returns false for Esc. Any other key changes nothing.
bool applyKey(const std::string& key, ViewerState& view) {
    if (key == KeyEsc) return false;
    for (const Move& move : Moves) {
        if (key == move.key) applyMove(move, view);
    }
    for (const Command& command : Commands) {
        if (key == command.key) command.run(view);
    }
    return true;
}

// Pages through the lines until Esc.
void runViewer(const std::string& title, ViewerState& view) {
    drawFrame(title, view);
    std::string key;
    do {
        drawPage(view);
        WaitKey(key);
    } while (applyKey(KeyUpper(key), view));
}

}  // namespace

// The file's lines are found in one pass that holds only the block it looks at; what is
// shown is read from the file as it is shown.
void ViewTextFile(const std::string& name) {
    std::optional<std::string> path = FindFile(name);
    if (!path) return;
    ViewerState view;
    // A file that is there but cannot be opened has no lines.
    if (!fileBytesOpen(*path, view.file)) return;
    view.index = indexLines(view.file, MaxFileLines);
    view.count = view.index.count();
    view.maxLen = view.index.longest;
    if (view.count > 0) runViewer("File: " + name, view);
}

void ViewTxtArray(const std::string& title, const std::vector<std::string>& lines, int count) {
    if (count == 0) return;
    int upperBound = static_cast<int>(lines.size()) - 1;
    if (count < 1 || count > upperBound) {
        std::string message = "ViewTxtArray: Txl Array Overflow " + title + " " + DecStr(count) +
                              " " + DecStr(upperBound);
        ErrorAlert(message);
        return;
    }
    ViewerState view;
    view.lines = &lines;
    view.count = count;
    for (int k = 1; k <= count; ++k)
        view.maxLen =
            std::max(view.maxLen, static_cast<int64_t>(lines[static_cast<size_t>(k)].size()));
    runViewer(title, view);
}
