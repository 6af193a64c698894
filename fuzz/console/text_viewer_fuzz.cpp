// The text viewer on a file of arbitrary bytes, paged with a few scripted keys and left
// with Esc on the headless console; then the screen it leaves goes through the terminal
// renderer. Properties:
// - the viewer splits the file into lines as the log file's rules say (line feeds end
//   lines, a carriage return before one goes with it, trailing blanks go, at most 10000
//   lines) and shows them at the place the keys scroll to, with the right "V:", "H:",
//   "L:" and "P:" fields; an empty file shows nothing;
// - every cell of the text window is a blank or a byte above 32;
// - what the renderer sends holds no byte below 32 but its own cursor moves (carriage
//   return, line feed, backspace) and the Esc of its cursor, editing, colour and mode
//   sequences, and otherwise only well-formed UTF-8 of printable characters (no C1 codes,
//   no raw bytes 0x80-0x9F); played on a model terminal it shows every cell's
//   glyph and the cursor where the screen has it, whether it is a full repaint or an
//   update of the blank screen the viewer started from.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/console/utf8_model.h"
#include "fuzz/fuzz_check.h"
#include "toolkit/console/console.h"
#include "toolkit/console/cp437.h"
#include "toolkit/console/headless_console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/screen_render.h"
#include "toolkit/console/text_viewer.h"

namespace {

constexpr size_t MaxLines = 10000;
constexpr int PageRows = 23;
constexpr int PageColumns = 76;
constexpr int MaxKeys = 4;
constexpr int LightGrey = 7;
constexpr int Blue = 1;
constexpr int Black = 0;

// ---- The viewer's expected page ---------------------------------------------------------

std::vector<std::string> modelLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size() && lines.size() < MaxLines) {
        size_t end = content.find('\n', start);
        bool complete = end != std::string::npos;
        std::string line = content.substr(start, complete ? end - start : std::string::npos);
        if (complete && !line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
        start = complete ? end + 1 : content.size();
    }
    return lines;
}

struct Page {
    int count = 0;
    int maxLen = 0;
    int top = 0;
    int left = 0;
};

const std::string ShiftF3{'\xFF', 86};
const std::string CtrlPgDnRaw{'\xFF', 118};
const std::string ViewerKeys[] = {KeyDown, KeyUp,   KeyCtrlDown, KeyCtrlUp,   KeyPgDn,
                                  KeyPgUp, ShiftF3, CtrlPgDnRaw, KeyCtrlPgUp, KeyHome,
                                  KeyEnd,  KeyLeft, KeyRight,    "x",         "\xFF\x3B"};

void modelKey(Page& page, const std::string& key) {
    const std::string upper = KeyUpper(key);
    if (upper == KeyDown) page.top += 1;
    if (upper == KeyUp) page.top -= 1;
    if (upper == KeyCtrlDown) page.top += 4;
    if (upper == KeyCtrlUp) page.top -= 4;
    if (upper == KeyPgDn) page.top += PageRows;
    if (upper == KeyPgUp) page.top -= PageRows;
    if (upper == KeyCtrlPgDn) page.top = page.count - PageRows;
    if (upper == KeyCtrlPgUp) page.top = 0;
    if (upper == KeyHome) page.left = 0;
    if (upper == KeyEnd) page.left = page.maxLen - PageColumns;
    if (upper == KeyLeft) page.left -= 1;
    if (upper == KeyRight) page.left += 1;
    page.top = std::max(std::min(page.top, page.count - PageRows), 0);
    page.left = std::max(std::min(page.left, page.maxLen - PageColumns), 0);
}

// A zero-padded field of width digits, or a row of "E" when the value needs more.
std::string padded(int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) > width)
        return std::string(static_cast<size_t>(width), 'E');
    return std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
}

std::string windowRow(const std::vector<std::string>& lines, const Page& page, int row) {
    std::string text(PageColumns, ' ');
    size_t k = static_cast<size_t>(page.top + row - 1);
    if (k >= lines.size()) return text;
    const std::string& line = lines[k];
    for (size_t i = 0; i < PageColumns && page.left + i < line.size(); ++i) {
        auto byte = static_cast<uint8_t>(line[page.left + i]);
        if (byte > 32) text[i] = static_cast<char>(byte);
    }
    return text;
}

void checkPage(const std::vector<std::string>& lines, const Page& page) {
    fuzzCheck(
        headlessText(1, 66, 12) == "V:" + padded(page.count, 4) + " H:" + padded(page.maxLen, 3),
        "the V: and H: field");
    fuzzCheck(headlessText(25, 66, 12) ==
                  "L:" + padded(page.top + 1, 4) + " P:" + padded(page.left + 1, 3),
              "the L: and P: field");
    for (int row = 1; row <= PageRows; ++row) {
        const std::string shown = headlessText(row + 1, 3, PageColumns);
        fuzzCheck(shown == windowRow(lines, page, row), "a text row that is not the file's line");
        for (char byte : shown)
            fuzzCheck(static_cast<uint8_t>(byte) >= 32, "a control byte in the text window");
        for (int col : {1, 2, 3, 78, 79, 80}) {
            bool text = col >= 3 && col <= 78;
            fuzzCheck(headlessFg(row + 1, col) == LightGrey &&
                          headlessBg(row + 1, col) == (text ? Black : Blue),
                      "the text window's colours");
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

// A terminal with autowrap off that understands what the renderer may send: cursor moves,
// colours, clearing, erasing, inserting and deleting characters and lines, cursor and
// synchronized-output modes, and printable glyphs. Like xterm it takes the cursor to column
// 1 on inserting or deleting lines.
struct ModelTerminal {
    char32_t cells[ConsoleMaxRows][ConsoleMaxColumns] = {};  // code points
    int row = 1;
    int col = 1;
    int cursorShown = -1;  // not known until a frame says
};

void clearTerminal(ModelTerminal& terminal) {
    for (auto& row : terminal.cells)
        std::fill(std::begin(row), std::end(row), U' ');
}

// Blanks count cells of the cursor's row from the cursor on.
void eraseCells(ModelTerminal& terminal, int count) {
    char32_t* row = terminal.cells[terminal.row - 1];
    std::fill(row + terminal.col - 1, row + std::min(terminal.col - 1 + count, ConsoleMaxColumns),
              U' ');
}

// Inserts (right) or deletes count blanks at the cursor; the row's end gives or takes them.
void shiftCells(ModelTerminal& terminal, int count, bool right) {
    char32_t* first = terminal.cells[terminal.row - 1] + terminal.col - 1;
    char32_t* end = terminal.cells[terminal.row - 1] + ConsoleMaxColumns;
    count = std::min(count, static_cast<int>(end - first));
    std::rotate(first, right ? end - count : first + count, end);
    std::fill(right ? first : end - count, right ? first + count : end, U' ');
}

// Inserts (down) or deletes count blank rows at the cursor's; the screen's bottom gives or
// takes them.
void shiftRows(ModelTerminal& terminal, int count, bool down) {
    char32_t* first = terminal.cells[terminal.row - 1];
    char32_t* end = terminal.cells[0] + ConsoleMaxRows * ConsoleMaxColumns;
    const long cells = std::min<long>(count * ConsoleMaxColumns, end - first);
    std::rotate(first, down ? end - cells : first + cells, end);
    std::fill(down ? first : end - cells, down ? first + cells : end, U' ');
    terminal.col = 1;
}

// The numbers of a sequence's parameters ("12;5"), missing ones as 0.
std::vector<int> sequenceNumbers(const std::string& parameters) {
    std::vector<int> numbers{0};
    for (char ch : parameters) {
        if (ch == ';')
            numbers.push_back(0);
        else
            numbers.back() = std::min(numbers.back() * 10 + (ch - '0'), 1000);
    }
    return numbers;
}

// Plays one sequence "Esc [" at pos; returns its length, or 0 when it is none the renderer
// should send.
size_t playSequence(const std::string& bytes, size_t pos, ModelTerminal& terminal) {
    if (pos + 1 >= bytes.size() || bytes[pos + 1] != '[') return 0;
    size_t end = pos + 2;
    bool privateMode = end < bytes.size() && bytes[end] == '?';
    if (privateMode) ++end;
    size_t digits = end;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
        ++end;
    if (end == bytes.size()) return 0;
    const std::string parameters = bytes.substr(digits, end - digits);
    const std::vector<int> numbers = sequenceNumbers(parameters);
    const char final = bytes[end];
    if (privateMode) {
        if (final != 'h' && final != 'l') return 0;
        if (parameters == "25") terminal.cursorShown = final == 'h';
        return parameters == "25" || parameters == "2026" ? end + 1 - pos : 0;
    }
    const int count = std::max(numbers[0], 1);
    if (final == 'H') {
        terminal.row = std::max(numbers[0], 1);
        terminal.col = numbers.size() > 1 ? std::max(numbers[1], 1) : 1;
        if (numbers.size() > 2) return 0;
    } else if (final == 'G') {
        terminal.col = count;
    } else if (final == 'd') {
        terminal.row = count;
    } else if (final == 'A' || final == 'B') {
        terminal.row += final == 'B' ? count : -count;
    } else if (final == 'C' || final == 'D') {
        terminal.col += final == 'C' ? count : -count;
    } else if (final == 'J') {
        if (parameters != "2") return 0;
        clearTerminal(terminal);
    } else if (final == 'K' || final == 'X') {
        if (final == 'K' && !parameters.empty()) return 0;
        eraseCells(terminal, final == 'K' ? ConsoleMaxColumns : count);
    } else if (final == 'P' || final == '@') {
        shiftCells(terminal, count, final == '@');
    } else if (final == 'M' || final == 'L') {
        shiftRows(terminal, count, final == 'L');
    } else if (final != 'm') {
        return 0;
    }
    // A move off the screen is none the renderer should make.
    if (terminal.row < 1 || terminal.row > ConsoleMaxRows || terminal.col < 1 ||
        terminal.col > ConsoleMaxColumns)
        return 0;
    return end + 1 - pos;
}

bool isPrintable(char32_t codePoint) {
    return codePoint >= 0x20 && codePoint != 0x7F && (codePoint < 0x80 || codePoint > 0x9F);
}

// Plays a carriage return, line feed (never on the last row, where it would scroll) or
// backspace (never in the first column); false for any other control byte.
bool playCursorMove(char byte, ModelTerminal& terminal) {
    if (byte == '\r') {
        terminal.col = 1;
    } else if (byte == '\n' && terminal.row < ConsoleMaxRows) {
        ++terminal.row;
    } else if (byte == '\b' && terminal.col > 1) {
        --terminal.col;
    } else {
        return false;
    }
    return true;
}

// Plays the bytes; false when they hold anything else than the renderer's cursor moves and
// sequences and printable UTF-8.

bool playOnTerminal(const std::string& bytes, ModelTerminal& terminal) {
    for (size_t pos = 0; pos < bytes.size();) {
        if (bytes[pos] == '\x1b') {
            size_t length = playSequence(bytes, pos, terminal);
            if (length == 0) return false;
            pos += length;
            continue;
        }
        if (static_cast<uint8_t>(bytes[pos]) < 0x20) {
            if (!playCursorMove(bytes[pos], terminal)) return false;
            ++pos;
            continue;
        }
        const Utf8Character character = utf8CharacterAt(bytes, pos);
        if (character.length == 0 || !isPrintable(character.codePoint)) return false;
        terminal.cells[terminal.row - 1][terminal.col - 1] = character.codePoint;
        terminal.col = std::min(terminal.col + 1, ConsoleMaxColumns);
        pos += character.length;
    }
    return true;
}

// The code point of each byte's glyph.
char32_t glyphCodePoint(uint8_t byte) {
    static const std::array<char32_t, 256> codePoints = [] {
        std::array<char32_t, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[static_cast<size_t>(b)] =
                utf8CharacterAt(cp437Glyph(static_cast<uint8_t>(b)), 0).codePoint;
        return table;
    }();
    return codePoints[byte];
}

bool terminalShows(const ModelTerminal& terminal, const ConsoleScreen& screen) {
    for (int row = 0; row < ConsoleMaxRows; ++row) {
        for (int col = 0; col < ConsoleMaxColumns; ++col) {
            if (terminal.cells[row][col] != glyphCodePoint(screen.cells[row][col].ch)) return false;
        }
    }
    return true;
}

void checkRendered(ScreenView& view, ModelTerminal& terminal) {
    const std::string frame = screenRender(view, consoleScreen());
    fuzzCheck(playOnTerminal(frame, terminal), "a control byte or C1 code sent to the terminal");
    fuzzCheck(terminalShows(terminal, consoleScreen()), "the terminal does not show the screen");
    const ConsoleScreen& screen = consoleScreen();
    fuzzCheck(terminal.cursorShown == screen.cursorVisible, "the cursor shown or hidden wrongly");
    fuzzCheck(!screen.cursorVisible ||
                  (terminal.row == screen.cursorRow && terminal.col == screen.cursorCol),
              "the terminal's cursor is not where the screen has it");
}

// The terminal shows the console's screen as it is, and the renderer knows that much but
// not where the cursor is nor which colours are set: so the next frame is an update.
void knowScreen(ScreenView& view, ModelTerminal& terminal) {
    const ConsoleScreen& screen = consoleScreen();
    view.known = true;
    view.columns = screen.columns;
    view.rows = screen.rows;
    for (int row = 0; row < ConsoleMaxRows; ++row) {
        for (int col = 0; col < ConsoleMaxColumns; ++col) {
            view.cells[row][col] = screen.cells[row][col];
            terminal.cells[row][col] = glyphCodePoint(screen.cells[row][col].ch);
        }
    }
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
    std::vector<std::string> keys(provider.ConsumeIntegralInRange(0, MaxKeys));
    for (std::string& key : keys)
        key = provider.PickValueInArray(ViewerKeys);
    const std::string content = provider.ConsumeRemainingBytesAsString();
    std::ofstream(viewedFile(), std::ios::binary | std::ios::trunc) << content;

    headlessOpen();
    // What the renderer sends after the viewer is checked as a full repaint or as the
    // update of the blank screen the viewer started from.
    ScreenView view;
    ModelTerminal terminal;
    if (!repaint) knowScreen(view, terminal);
    for (const std::string& key : keys)
        headlessKey(key);
    headlessKey(KeyEsc);
    ViewTextFile(viewedFile());

    const std::vector<std::string> lines = modelLines(content);
    Page page;
    page.count = static_cast<int>(lines.size());
    for (const std::string& line : lines)
        page.maxLen = std::max(page.maxLen, static_cast<int>(line.size()));
    for (const std::string& key : keys)
        modelKey(page, key);
    if (lines.empty())
        checkNothingShown();
    else
        checkPage(lines, page);

    checkRendered(view, terminal);
    return 0;
}
