// The text viewer on a file of arbitrary bytes, driven by scripted keys (paging, F2 to the
// hex view and back, "/" and a typed search text, N) and left with Esc; then the frame the
// terminal renderer makes of its last screen is played on model terminals. Properties:
// - the viewer splits the file into lines as the log file's rules say (line feeds end
//   lines, a carriage return before one goes with it, trailing blanks go, at most 10000
//   lines) and shows them at the place the keys scroll to, with the right "V:", "H:",
//   "L:" and "P:" fields; an empty file shows nothing;
// - the hex view shows the file's own bytes, 16 a row from the row the keys (and the text
//   view's top line) lead to, with the right "Len:" and "Ofs:" fields, control bytes as a
//   dark grey dot;
// - a search (text, or "&H" and pairs of hex digits) finds what a plain search of the
//   lines or the bytes finds from where the page stands, scrolls to it and marks exactly
//   its cells; no match, a cancelled prompt or a message leaves the page as it was, and the
//   legend comes back;
// - every cell of the text window is a blank or a byte above 32;
// - what the renderer sends holds no byte below 32 but the Esc of its own sequences and
//   the carriage returns, line feeds and backspaces of its cursor moves, and otherwise only
//   well-formed UTF-8 of printable characters (no C1 codes, no raw bytes 0x80-0x9F);
// - after the frame each terminal shows the viewer's last screen, glyphs, colours and
//   cursor, whether the renderer repaints or updates the screen shown before the last key
//   (which makes it move rows and text), on a terminal of exactly 80 x 25 or a larger one.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/support/terminal_model.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/backends/screen_render.h"
#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"
#include "toolkit/viewer/text_viewer.h"

namespace {

constexpr size_t MaxLines = 10000;
constexpr int PageRows = 23;
constexpr int PageColumns = 76;
constexpr int MaxKeys = 24;
constexpr size_t PromptLimit = 69;

// ---- The viewer's expected page ---------------------------------------------------------

struct Lines {
    std::vector<std::string> text;
    std::vector<int64_t> starts;  // where each line starts in the file
};

Lines modelLines(const std::string& content) {
    Lines lines;
    size_t start = 0;
    while (start < content.size() && lines.text.size() < MaxLines) {
        size_t end = content.find('\n', start);
        bool complete = end != std::string::npos;
        std::string line = content.substr(start, complete ? end - start : std::string::npos);
        if (complete && !line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.text.push_back(line);
        lines.starts.push_back(static_cast<int64_t>(start));
        start = complete ? end + 1 : content.size();
    }
    return lines;
}

struct Match {
    bool hex;
    int64_t at;  // the line (from 1) in the text view, the offset in the hex view
    int64_t column;
    int64_t length;
};

enum class Mode { Keys, Prompt, Message, Left };

struct Page {
    int count = 0;
    int maxLen = 0;
    int top = 0;
    int left = 0;
    bool hex = false;
    int64_t size = 0;
    int64_t hexTop = 0;
    int64_t hexEntry = 0;
    Mode mode = Mode::Keys;
    std::string typed;
    std::string searchBytes;
    std::optional<Match> match;
};

int extended(int scan) {
    return ConsoleExtendedKey + scan;
}

// The viewer's keys as the terminal gives them (Shift+F3 and Ctrl+PgDn both act as
// KeyCtrlPgDn), two keys it ignores, F2, "/", N in both cases, Enter, Backspace, Esc, what
// a search text is typed with, and Alt+F2, which upper-casing makes PgUp.
const int ViewerKeys[] = {extended(80),
                          extended(72),
                          extended(145),
                          extended(141),
                          extended(81),
                          extended(73),
                          extended(86),
                          extended(118),
                          extended(132),
                          extended(71),
                          extended(79),
                          extended(75),
                          extended(77),
                          'x',
                          extended(59),
                          extended(60),
                          '/',
                          'n',
                          'N',
                          13,
                          8,
                          27,
                          'a',
                          'e',
                          ' ',
                          '&',
                          'H',
                          '0',
                          'D',
                          'A',
                          'h',
                          extended(105),
                          127,
                          '1'};

int64_t clampTo(int64_t at, int64_t last) {
    return std::max<int64_t>(std::min(at, last), 0);
}

int64_t lastHexTop(const Page& page) {
    return (page.size + 15) / 16 - PageRows;
}

int hexValue(char ch) {
    const std::string digits = "0123456789ABCDEF";
    size_t at = digits.find(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// The bytes of a search text, or nothing for "&H" without pairs of hex digits.
std::optional<std::string> modelSearchBytes(const std::string& typed) {
    if (typed.size() < 2 || typed[0] != '&' || std::toupper(typed[1]) != 'H') return typed;
    std::string digits;
    for (char ch : typed.substr(2)) {
        if (ch == ' ') continue;
        if (hexValue(ch) < 0) return std::nullopt;
        digits += ch;
    }
    if (digits.empty() || digits.size() % 2) return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(hexValue(digits[i]) * 16 + hexValue(digits[i + 1]));
    return bytes;
}

bool matchOnPage(const Page& page) {
    if (!page.match || page.match->hex != page.hex) return false;
    if (!page.hex) return page.match->at > page.top && page.match->at <= page.top + PageRows;
    return page.match->at / 16 >= page.hexTop && page.match->at / 16 < page.hexTop + PageRows;
}

std::optional<Match> modelFind(const Page& page, const Lines& lines, const std::string& content,
                               bool after) {
    const auto length = static_cast<int64_t>(page.searchBytes.size());
    if (page.hex) {
        size_t from = static_cast<size_t>(after ? page.match->at + 1 : page.hexTop * 16);
        size_t at = content.find(page.searchBytes, from);
        if (at == std::string::npos) return std::nullopt;
        return Match{true, static_cast<int64_t>(at), 0, length};
    }
    int64_t line = after ? page.match->at : page.top + 1;
    int64_t column = after ? page.match->column + 1 : 0;
    for (; line <= page.count; ++line, column = 0) {
        const std::string& text = lines.text[static_cast<size_t>(line - 1)];
        size_t at = text.find(page.searchBytes, static_cast<size_t>(column));
        if (at != std::string::npos) return Match{false, line, static_cast<int64_t>(at), length};
    }
    return std::nullopt;
}

// Enter searches from the top of the page, N after the match when it is on the page.
void modelSearch(Page& page, const Lines& lines, const std::string& content, bool after) {
    std::optional<Match> found = modelFind(page, lines, content, after);
    if (!found) {
        page.mode = Mode::Message;
        return;
    }
    page.match = found;
    if (found->hex) {
        int64_t first = found->at / 16;
        int64_t last = (found->at + found->length - 1) / 16;
        if (first < page.hexTop || last >= page.hexTop + PageRows)
            page.hexTop = clampTo(first, lastHexTop(page));
        return;
    }
    if (found->at <= page.top || found->at > page.top + PageRows)
        page.top = static_cast<int>(clampTo(found->at - 1, page.count - PageRows));
    int64_t shown = std::min<int64_t>(found->length, PageColumns);
    if (found->column < page.left)
        page.left = static_cast<int>(found->column);
    else if (found->column + shown > page.left + PageColumns)
        page.left = static_cast<int>(found->column + shown - PageColumns);
}

void modelToggle(Page& page, const Lines& lines) {
    if (page.hex) {
        if (page.hexTop != page.hexEntry) {
            int holding = 0;  // the last line that starts at or before the top row
            while (holding < page.count &&
                   lines.starts[static_cast<size_t>(holding)] <= page.hexTop * 16)
                ++holding;
            page.top = static_cast<int>(clampTo(holding - 1, page.count - PageRows));
        }
    } else {
        page.hexTop = page.hexEntry =
            clampTo(lines.starts[static_cast<size_t>(page.top)] / 16, lastHexTop(page));
    }
    page.hex = !page.hex;
    page.match.reset();
}

void modelPromptKey(Page& page, const Lines& lines, const std::string& content, int key) {
    if (key == 13) {
        page.mode = Mode::Keys;
        if (page.typed.empty()) return;
        std::optional<std::string> bytes = modelSearchBytes(page.typed);
        if (!bytes) {
            page.mode = Mode::Message;
            return;
        }
        page.searchBytes = *bytes;
        modelSearch(page, lines, content, false);
    } else if (key == 27) {
        page.mode = Mode::Keys;
    } else if (key == 8 || key == 127) {
        if (!page.typed.empty()) page.typed.pop_back();
    } else if (key >= 32 && key < 256 && page.typed.size() < PromptLimit) {
        page.typed += static_cast<char>(key);
    }
}

void modelKey(Page& page, const Lines& lines, const std::string& content, int key) {
    if (page.mode == Mode::Message) {
        page.mode = Mode::Keys;
        return;
    }
    if (page.mode == Mode::Prompt) return modelPromptKey(page, lines, content, key);
    const std::string upper = KeyUpper(consoleKeyString(key));
    int64_t rows = page.hex ? page.hexTop : page.top;
    const int64_t lastRows = page.hex ? lastHexTop(page) : page.count - PageRows;
    if (upper == KeyEsc) page.mode = Mode::Left;
    if (upper == KeyDown) rows += 1;
    if (upper == KeyUp) rows -= 1;
    if (upper == KeyCtrlDown) rows += 4;
    if (upper == KeyCtrlUp) rows -= 4;
    if (upper == KeyPgDn) rows += PageRows;
    if (upper == KeyPgUp) rows -= PageRows;
    if (upper == KeyCtrlPgDn) rows = lastRows;
    if (upper == KeyCtrlPgUp) rows = 0;
    if (!page.hex) page.top = static_cast<int>(clampTo(rows, lastRows));
    if (page.hex) page.hexTop = clampTo(rows, lastRows);
    if (!page.hex) {
        if (upper == KeyHome) page.left = 0;
        if (upper == KeyEnd) page.left = page.maxLen - PageColumns;
        if (upper == KeyLeft) page.left -= 1;
        if (upper == KeyRight) page.left += 1;
        page.left = static_cast<int>(clampTo(page.left, page.maxLen - PageColumns));
    }
    if (upper == KeyF2) modelToggle(page, lines);
    if (upper == "/") {
        page.mode = Mode::Prompt;
        page.typed.clear();
    }
    if (upper == "N" && !page.searchBytes.empty())
        modelSearch(page, lines, content, matchOnPage(page));
}

// A zero-padded field of width digits, or a row of "E" when the value needs more.
std::string padded(int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) > width)
        return std::string(static_cast<size_t>(width), 'E');
    return std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
}

std::string hex8(int64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(value));
    return text;
}

// A window row as text and attributes.
struct Row {
    std::string text = std::string(PageColumns, ' ');
    std::vector<int> attrs = std::vector<int>(PageColumns, LightGrey + 16 * Black);
};

constexpr int MarkAttr = Black + 16 * Yellow;

Row textRow(const Lines& lines, const Page& page, int row) {
    Row shown;
    size_t k = static_cast<size_t>(page.top + row - 1);
    if (k >= lines.text.size()) return shown;
    const std::string& line = lines.text[k];
    for (size_t i = 0; i < PageColumns && page.left + i < line.size(); ++i) {
        auto byte = static_cast<uint8_t>(line[page.left + i]);
        if (byte > 32) shown.text[i] = static_cast<char>(byte);
        const int64_t column = page.left + static_cast<int64_t>(i);
        if (page.match && !page.match->hex && page.match->at == static_cast<int64_t>(k + 1) &&
            column >= page.match->column && column < page.match->column + page.match->length)
            shown.attrs[i] = MarkAttr;
    }
    return shown;
}

Row hexRow(const std::string& content, const Page& page, int row) {
    Row shown;
    const int64_t offset = (page.hexTop + row - 1) * 16;
    if (offset >= static_cast<int64_t>(content.size())) return shown;
    shown.text.replace(0, 8, hex8(offset));
    auto marked = [&page](int64_t at) {
        return page.match && page.match->hex && at >= page.match->at &&
               at < page.match->at + page.match->length;
    };
    for (int64_t i = 0; i < 16 && offset + i < static_cast<int64_t>(content.size()); ++i) {
        auto byte = static_cast<uint8_t>(content[static_cast<size_t>(offset + i)]);
        size_t cell = static_cast<size_t>(10 + 3 * i + (i >= 8));
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        shown.text.replace(cell, 2, digits);
        const size_t glyph = static_cast<size_t>(60 + i);
        shown.text[glyph] = byte < 32 ? '\xFA' : static_cast<char>(byte);
        shown.attrs[glyph] = byte < 32 ? DarkGrey + 16 * Black : LightGrey + 16 * Black;
        if (!marked(offset + i)) continue;
        shown.attrs[glyph] = MarkAttr;
        shown.attrs[cell] = shown.attrs[cell + 1] = MarkAttr;
        for (size_t gap = cell - (i == 8 ? 2 : 1); i > 0 && marked(offset + i - 1) && gap < cell;
             ++gap)
            shown.attrs[gap] = MarkAttr;
    }
    return shown;
}

const std::string TextLegend = "<Lf><Rg><Home><End> <Up><Dw><Pu><Pd><CtlPu><CtlPd> <ESC>";
const std::string HexLegend = "<Up><Dw><Pu><Pd><CtlPu><CtlPd> <F2>Text </>Find <N>ext <ESC>";

void checkPage(const Lines& lines, const std::string& content, const Page& page) {
    const std::string topField =
        page.hex ? "Len:" + hex8(page.size)
                 : "V:" + padded(page.count, 4) + " H:" + padded(page.maxLen, 3);
    fuzzCheck(headlessText(1, 66, 12) == topField, "the V: and H: field, or Len:");
    const std::string position =
        page.hex ? "Ofs:" + hex8(page.hexTop * 16)
                 : "L:" + padded(page.top + 1, 4) + " P:" + padded(page.left + 1, 3);
    fuzzCheck(headlessText(25, 66, 12) == position, "the L: and P: field, or Ofs:");
    const std::string& legend = page.hex ? HexLegend : TextLegend;
    fuzzCheck(headlessText(25, 1, 65) == "   " + legend + std::string(62 - legend.size(), ' '),
              "the legend");
    for (int col = 1; col <= 79; ++col) {
        fuzzCheck(headlessFg(25, col) == LightGrey && headlessBg(25, col) == Blue,
                  "the bottom row's colours");
    }
    for (int row = 1; row <= PageRows; ++row) {
        const std::string shown = headlessText(row + 1, 3, PageColumns);
        const Row expected = page.hex ? hexRow(content, page, row) : textRow(lines, page, row);
        fuzzCheck(shown == expected.text, "a window row that is not the file's line or bytes");
        for (char byte : shown)
            fuzzCheck(static_cast<uint8_t>(byte) >= 32, "a control byte in the text window");
        for (int col = 1; col <= 80; ++col) {
            bool text = col >= 3 && col <= 78;
            int attr = text ? expected.attrs[static_cast<size_t>(col - 3)] : LightGrey + 16 * Blue;
            fuzzCheck(headlessFg(row + 1, col) + 16 * headlessBg(row + 1, col) == attr,
                      "the text window's colours, or a mark that is not the match");
        }
    }
}

void checkNothingShown() {
    for (const auto& row : consoleScreen().cells) {
        for (const ConsoleCell& cell : row)
            fuzzCheck(cell.ch == ' ' && cell.attr == LightGrey, "an empty file drew something");
    }
}

// ---- What the terminal gets -------------------------------------------------------------

// The viewer runs on a back end that keeps the last two different screens it was asked to
// show: the frame the terminal gets for the last one is checked, sent as an update of the
// one before or as a full repaint.
struct Frames {
    ConsoleScreen before;
    ConsoleScreen last;
    int64_t nowMs = 0;
};
Frames frames;

bool sameScreen(const ConsoleScreen& a, const ConsoleScreen& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.cursorRow == b.cursorRow &&
           a.cursorCol == b.cursorCol && a.cursorVisible == b.cursorVisible;
}

void keepFrame(const ConsoleScreen& screen) {
    if (sameScreen(screen, frames.last)) return;
    frames.before = frames.last;
    frames.last = screen;
}

void noPoll() {}
int64_t virtualNow() {
    return frames.nowMs;
}
void virtualSleep(int ms) {
    frames.nowMs += ms;
}
void noBeep() {}
void noPalette(int, int, int, int) {}
void noClose() {}
void noShowAfterClose(const std::string&) {}

void openConsole() {
    consoleUseBackend({keepFrame, noPoll, virtualNow, virtualSleep, noBeep, noPalette, noClose,
                       noShowAfterClose});
    consoleReset();
    frames.before = frames.last = consoleScreen();
}

// What a terminal shows before the renderer's first frame: some glyph in some colours,
// the cursor somewhere; nothing the renderer may count on.
constexpr TerminalCell Unknown{U'\u2592', 13, 5};

ModelTerminal unknownTerminal(int rows, int columns, bool lineEditHomes) {
    ModelTerminal terminal;
    terminal.rows = rows;
    terminal.columns = columns;
    terminal.lineEditHomes = lineEditHomes;
    for (auto& row : terminal.cells)
        std::fill(std::begin(row), std::end(row), Unknown);
    terminal.row = 7;
    terminal.col = 33;
    terminal.foreground = Unknown.foreground;
    terminal.background = Unknown.background;
    return terminal;
}

// The frame for the last screen goes to two terminals: one exactly 80 x 25 whose line edits
// take the cursor to column 1, one larger whose line edits leave it. Either the renderer
// knows nothing and repaints, or the terminals show the screen before and the renderer knows
// that much (not where their cursors are nor which colours they have set) and updates it.
void checkLastFrame(bool repaint) {
    ScreenView view;
    ModelTerminal exact = unknownTerminal(ConsoleMaxRows, ConsoleMaxColumns, true);
    ModelTerminal larger = unknownTerminal(TerminalMaxRows, TerminalMaxColumns, false);
    if (!repaint) {
        view.known = true;
        view.columns = frames.before.columns;
        view.rows = frames.before.rows;
        std::memcpy(view.cells, frames.before.cells, sizeof view.cells);
        terminalCopyScreen(exact, frames.before);
        terminalCopyScreen(larger, frames.before);
    }
    const std::string frame = screenRender(view, frames.last);
    fuzzCheck(terminalPlay(exact, frame) && terminalPlay(larger, frame),
              "the terminal got a control byte, a C1 code or a sequence the renderer never sends");
    fuzzCheck(terminalShows(exact, frames.last) && terminalShows(larger, frames.last),
              "the terminal does not show the screen");
}

// ---- The file -----------------------------------------------------------------------------

// The file the viewer reads, in a directory of its own that goes when the fuzzer ends.
struct ScratchFile {
    std::filesystem::path directory;
    std::string path;
    ScratchFile() {
        std::string pattern = std::filesystem::temp_directory_path() / "viewer_fuzz_XXXXXX";
        directory = mkdtemp(pattern.data());
        path = directory / "SerLog.txt";
    }
    ~ScratchFile() { std::filesystem::remove_all(directory); }
};

const std::string& viewedFile() {
    static const ScratchFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const bool repaint = provider.ConsumeBool();
    std::vector<int> keys(provider.ConsumeIntegralInRange(0, MaxKeys));
    for (int& key : keys)
        key = provider.PickValueInArray(ViewerKeys);
    // Esc cancels a prompt, takes a message away, and leaves: three are always enough.
    keys.insert(keys.end(), 3, 27);
    const std::string content = provider.ConsumeRemainingBytesAsString();
    std::ofstream(viewedFile(), std::ios::binary | std::ios::trunc) << content;

    openConsole();
    for (int key : keys)
        consoleQueueKey(key);
    ViewTextFile(viewedFile());
    keepFrame(consoleScreen());

    const Lines lines = modelLines(content);
    if (lines.text.empty()) {
        checkNothingShown();
    } else {
        Page page;
        page.count = static_cast<int>(lines.text.size());
        page.size = static_cast<int64_t>(content.size());
        for (const std::string& line : lines.text)
            page.maxLen = std::max(page.maxLen, static_cast<int>(line.size()));
        for (size_t k = 0; k < keys.size() && page.mode != Mode::Left; ++k)
            modelKey(page, lines, content, keys[k]);
        fuzzCheck(page.mode == Mode::Left, "the model did not leave the viewer");
        checkPage(lines, content, page);
    }
    checkLastFrame(repaint);
    return 0;
}
