/*
 * Plays a byte stream onto a grid of cells and compares the result with a console screen.
 * terminalPlay splits the stream into escape sequences, control bytes and glyphs; playSequence
 * parses a sequence and hands it to playControl or playPrivateMode, which change the cells,
 * cursor, colours or modes. All state lives in the ModelTerminal, so a stream may be played in
 * several calls as long as no sequence or character is split between them. terminalDifference then
 * reports the first mismatch, translating console bytes and attributes into code points and
 * terminal colours.
 */
#include "tests/support/terminal_model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/utf8_model.h"
#include "toolkit/text/code_page_437.h"

namespace {

constexpr char Esc = '\x1b';

// Rows and columns count from 1 as in the control sequences, while the array counts from 0;
// callers must pass a clamped position.
TerminalCell& cellAt(ModelTerminal& terminal, int row, int col) {
    return terminal.cells[row - 1][col - 1];
}

// What erasing leaves: a blank in the current colours.
TerminalCell erased(const ModelTerminal& terminal) {
    return {U' ', terminal.foreground, terminal.background};
}

void eraseRow(ModelTerminal& terminal, int row) {
    for (int col = 1; col <= terminal.columns; ++col)
        cellAt(terminal, row, col) = erased(terminal);
}

// Copies the whole array row, including cells to the right of the terminal's last column, whereas
// eraseRow stops at that column.
void copyRow(ModelTerminal& terminal, int to, int from) {
    std::copy(std::begin(terminal.cells[from - 1]), std::end(terminal.cells[from - 1]),
              terminal.cells[to - 1]);
}

// A missing parameter arrives as 0 and becomes 1, so a bare "Esc [ H" goes to the top-left corner.
int clamp(int value, int last) {
    return std::max(1, std::min(value, last));
}

// The terminal colour index of a console colour number (console 1 blue, 4 red; ANSI 1 red,
// 4 blue).
int terminalIndex(int colour) {
    // The table swaps the red and blue bits and the bright bit is kept: console 12 (bright red) is
    // 8 | low[4] = 9.
    static constexpr int low[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (colour & 8) | low[colour & 7];
}

// Select graphic rendition: 0 resets, 30-37 and 90-97 set the foreground, 40-47 and
// 100-107 the background. Anything else the renderer never sends.
bool setRendition(ModelTerminal& terminal, const std::vector<int>& numbers) {
    // The numbers apply in order, so "0;97;44" resets, then sets foreground 15 and background 4.
    // Those before a refused number have already taken effect.
    for (int n : numbers) {
        if (n == 0) {
            terminal.foreground = terminal.background = -1;
        } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
            terminal.foreground = n >= 90 ? n - 90 + 8 : n - 30;
        } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
            terminal.background = n >= 100 ? n - 100 + 8 : n - 40;
        } else {
            return false;
        }
    }
    return true;
}

// Goes left to right so each source cell is read before it is overwritten. With 80 columns, the
// cursor at 10 and a count of 3, column 10 takes column 13 and columns 78 to 80 are erased.
void deleteCharacters(ModelTerminal& terminal, int count) {
    for (int col = terminal.col; col <= terminal.columns; ++col) {
        cellAt(terminal, terminal.row, col) = col + count <= terminal.columns
                                                  ? cellAt(terminal, terminal.row, col + count)
                                                  : erased(terminal);
    }
}

// Goes right to left, for otherwise the first cells would be copied over and over. With the cursor
// at 10 and a count of 3, column 13 takes column 10, and 10 to 12 are erased.
void insertCharacters(ModelTerminal& terminal, int count) {
    for (int col = terminal.columns; col >= terminal.col; --col) {
        cellAt(terminal, terminal.row, col) = col - count >= terminal.col
                                                  ? cellAt(terminal, terminal.row, col - count)
                                                  : erased(terminal);
    }
}

// Works downwards, so a row is copied before it is replaced. The rows above the cursor stay as
// they are.
void deleteLines(ModelTerminal& terminal, int count) {
    for (int row = terminal.row; row <= terminal.rows; ++row) {
        if (row + count <= terminal.rows)
            copyRow(terminal, row, row + count);
        else
            eraseRow(terminal, row);
    }
    // Terminals differ on where the cursor ends up, so the flag lets a test play the same bytes
    // under either behaviour.
    if (terminal.lineEditHomes) terminal.col = 1;
}

// Works upwards from the last row, so rows still to be moved are not overwritten; rows pushed past
// the bottom are lost.
void insertLines(ModelTerminal& terminal, int count) {
    for (int row = terminal.rows; row >= terminal.row; --row) {
        if (row - count >= terminal.row)
            copyRow(terminal, row, row - count);
        else
            eraseRow(terminal, row);
    }
    if (terminal.lineEditHomes) terminal.col = 1;
}

void eraseCharacters(ModelTerminal& terminal, int count) {
    // A count reaching beyond the row is cut at the last column. The cursor does not move.
    int last = std::min(terminal.col + count - 1, terminal.columns);
    for (int col = terminal.col; col <= last; ++col)
        cellAt(terminal, terminal.row, col) = erased(terminal);
}

// The numbers of a sequence's parameters ("12;5"); a missing one is 0.
std::vector<int> parameterNumbers(const std::string& parameters) {
    // Starting with one 0 means numbers[0] exists even for empty parameters; ";5" gives 0 and 5.
    std::vector<int> numbers{0};
    for (char ch : parameters) {
        if (ch == ';')
            numbers.push_back(0);
        else
            numbers.back() = std::min(numbers.back() * 10 + (ch - '0'), 10000);
    }
    return numbers;
}

bool playPrivateMode(ModelTerminal& terminal, const std::string& parameters, char final) {
    if (final != 'h' && final != 'l') return false;
    // The whole parameter text is compared, so a sequence that sets both modes at once ("25;2026")
    // is refused.
    if (parameters == "25") terminal.cursorShown = final == 'h';
    if (parameters == "2026") terminal.synchronized = final == 'h';
    return parameters == "25" || parameters == "2026";
}

// One control sequence with its parameters; false for one the renderer never sends.
bool playControl(ModelTerminal& terminal, const std::string& parameters, char final) {
    const std::vector<int> numbers = parameterNumbers(parameters);
    // For the counted sequences a missing or zero count means 1. The absolute moves use numbers[0]
    // and leave the 0 to clamp.
    const int count = std::max(numbers[0], 1);
    // Only cursor positioning and colours take several parameters; elsewhere a second one is
    // refused rather than ignored.
    if (numbers.size() > 1 && final != 'H' && final != 'm') return false;
    switch (final) {
        case 'H':
            if (numbers.size() > 2) return false;
            terminal.row = clamp(numbers[0], terminal.rows);
            terminal.col = clamp(numbers.size() > 1 ? numbers[1] : 1, terminal.columns);
            return true;
        case 'd':
            terminal.row = clamp(numbers[0], terminal.rows);
            return true;
        case 'G':
            terminal.col = clamp(numbers[0], terminal.columns);
            return true;
        case 'A':
            terminal.row = clamp(terminal.row - count, terminal.rows);
            return true;
        case 'B':
            terminal.row = clamp(terminal.row + count, terminal.rows);
            return true;
        case 'C':
            terminal.col = clamp(terminal.col + count, terminal.columns);
            return true;
        case 'D':
            terminal.col = clamp(terminal.col - count, terminal.columns);
            return true;
        case 'K':
            if (numbers[0] != 0) return false;
            // The full width as the count always reaches the last column from any cursor position,
            // so this erases to the end of the row.
            eraseCharacters(terminal, terminal.columns);
            return true;
        case 'X':
            eraseCharacters(terminal, count);
            return true;
        case 'P':
            deleteCharacters(terminal, count);
            return true;
        case '@':
            insertCharacters(terminal, count);
            return true;
        case 'M':
            deleteLines(terminal, count);
            return true;
        case 'L':
            insertLines(terminal, count);
            return true;
        case 'J':
            // Only clearing the whole screen is accepted. It leaves the cursor where it was.
            if (parameters != "2") return false;
            for (int row = 1; row <= terminal.rows; ++row)
                eraseRow(terminal, row);
            return true;
        case 'm':
            return setRendition(terminal, numbers);
        default:
            return false;
    }
}

// Plays the sequence "Esc [" at pos; its length, or 0 when it is none the renderer sends.
size_t playSequence(ModelTerminal& terminal, const std::string& bytes, size_t pos) {
    if (pos + 1 >= bytes.size() || bytes[pos + 1] != '[') return 0;
    size_t end = pos + 2;
    const bool privateMode = end < bytes.size() && bytes[end] == '?';
    if (privateMode) ++end;
    const size_t first = end;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
        ++end;
    // The bytes ran out before a final byte, so a sequence cut off at the end of the stream is
    // refused.
    if (end == bytes.size()) return 0;
    const std::string parameters = bytes.substr(first, end - first);
    const bool played = privateMode ? playPrivateMode(terminal, parameters, bytes[end])
                                    : playControl(terminal, parameters, bytes[end]);
    if (!played) return 0;
    // Recorded only once the sequence has been played. The accepted final bytes are all ASCII, so
    // they fit the 128 bits.
    terminal.played.set(static_cast<uint8_t>(bytes[end]));
    // The length covers everything from Esc to the final byte: 7 for "Esc [ 1 2 ; 5 H".
    return end + 1 - pos;
}

// The column is kept. On the last row the cursor stays and the screen scrolls up, with the new
// bottom row in the current background.
void lineFeed(ModelTerminal& terminal) {
    if (terminal.row < terminal.rows) {
        ++terminal.row;
        return;
    }
    for (int row = 1; row < terminal.rows; ++row)
        copyRow(terminal, row, row + 1);
    eraseRow(terminal, terminal.rows);
}

bool isPrintable(char32_t codePoint) {
    // Refuses both control ranges, below 0x20 and 0x80 to 0x9F, as well as delete.
    return codePoint >= 0x20 && codePoint != 0x7F && (codePoint < 0x80 || codePoint > 0x9F);
}

// A glyph at the cursor; at the last column the cursor stays (autowrap off).
bool playGlyph(ModelTerminal& terminal, const std::string& bytes, size_t& pos) {
    const Utf8Character character = utf8CharacterAt(bytes, pos);
    if (character.length == 0 || !isPrintable(character.codePoint)) return false;
    cellAt(terminal, terminal.row, terminal.col) = {character.codePoint, terminal.foreground,
                                                    terminal.background};
    // After a glyph in the last column the cursor stays there, so the next glyph replaces it.
    terminal.col = std::min(terminal.col + 1, terminal.columns);
    pos += character.length;
    return true;
}

bool isBlank(ConsoleCell cell) {
    return cell.ch == ' ' || cell.ch == 0;
}

bool cellShows(const TerminalCell& shown, ConsoleCell wanted) {
    const int foreground = terminalIndex(wanted.attr % 16);
    const int background = terminalIndex(wanted.attr / 16);
    // A blank shows no foreground, so a differing one does not count. The background must still
    // match, and a default of -1 never does, as terminalIndex gives 0 to 15.
    if (isBlank(wanted)) return shown.glyph == U' ' && shown.background == background;
    return shown.glyph == glyphCodePoint(wanted.ch) && shown.foreground == foreground &&
           shown.background == background;
}

std::string cellText(char32_t glyph, int foreground, int background) {
    char codePoint[16];
    std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(glyph));
    return codePoint +
           (" in colours " + std::to_string(foreground) + " on " + std::to_string(background));
}

std::string cellDifference(const ModelTerminal& terminal, const ConsoleScreen& screen) {
    // Only the screen's own area is compared; cells of a larger terminal outside it are not looked
    // at.
    for (int row = 0; row < screen.rows; ++row) {
        for (int col = 0; col < screen.columns; ++col) {
            const TerminalCell& shown = terminal.cells[row][col];
            const ConsoleCell wanted = screen.cells[row][col];
            if (cellShows(shown, wanted)) continue;
            return "row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1) +
                   " shows " + cellText(shown.glyph, shown.foreground, shown.background) + " for " +
                   cellText(glyphCodePoint(wanted.ch), terminalIndex(wanted.attr % 16),
                            terminalIndex(wanted.attr / 16));
        }
    }
    return "";
}

std::string cursorDifference(const ModelTerminal& terminal, const ConsoleScreen& screen) {
    // Until the stream has set the cursor mode, cursorShown is -1 and equals neither 0 nor 1, so a
    // stream that never sets it counts as a difference.
    if (terminal.cursorShown != static_cast<int>(screen.cursorVisible))
        return screen.cursorVisible ? "the cursor is not shown" : "the cursor is shown";
    // The position of a hidden cursor does not matter.
    if (!screen.cursorVisible ||
        (terminal.row == screen.cursorRow && terminal.col == screen.cursorCol))
        return "";
    return "the cursor is at row " + std::to_string(terminal.row) + ", column " +
           std::to_string(terminal.col) + ", not row " + std::to_string(screen.cursorRow) +
           ", column " + std::to_string(screen.cursorCol);
}

}  // namespace

char32_t glyphCodePoint(uint8_t byte) {
    // Built once, on the first call, by decoding the UTF-8 glyph of each of the 256 byte values.
    static const std::array<char32_t, 256> codePoints = [] {
        std::array<char32_t, 256> table{};
        for (int b = 0; b < 256; ++b) {
            table[static_cast<size_t>(b)] =
                utf8CharacterAt(cp437Glyph(static_cast<uint8_t>(b)), 0).codePoint;
        }
        return table;
    }();
    return codePoints[byte];
}

// What came before a refused byte stays played, so after false the terminal is partly updated.
bool terminalPlay(ModelTerminal& terminal, const std::string& bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        const char byte = bytes[pos];
        if (byte == Esc) {
            const size_t length = playSequence(terminal, bytes, pos);
            if (length == 0) return false;
            pos += length;
        } else if (byte == '\r' || byte == '\n' || byte == '\b') {
            if (byte == '\r') terminal.col = 1;
            if (byte == '\n') lineFeed(terminal);
            if (byte == '\b') terminal.col = std::max(terminal.col - 1, 1);
            // Glyphs are not recorded, only control bytes and final bytes.
            terminal.played.set(static_cast<uint8_t>(byte));
            ++pos;
        } else if (!playGlyph(terminal, bytes, pos)) {
            return false;
        }
    }
    return true;
}

std::string terminalDifference(const ModelTerminal& terminal, const ConsoleScreen& screen) {
    // Checked first, because with an update left open the cells would not be visible yet, whatever
    // they hold.
    if (terminal.synchronized) return "a synchronized update is left open";
    const std::string cells = cellDifference(terminal, screen);
    return cells.empty() ? cursorDifference(terminal, screen) : cells;
}

bool terminalShows(const ModelTerminal& terminal, const ConsoleScreen& screen) {
    return terminalDifference(terminal, screen).empty();
}

// Changes cells only: the cursor, current colours and modes stay, so terminalDifference may still
// report the cursor afterwards.
void terminalCopyScreen(ModelTerminal& terminal, const ConsoleScreen& screen) {
    for (int row = 0; row < screen.rows; ++row) {
        for (int col = 0; col < screen.columns; ++col) {
            const ConsoleCell cell = screen.cells[row][col];
            terminal.cells[row][col] = {glyphCodePoint(cell.ch), terminalIndex(cell.attr % 16),
                                        terminalIndex(cell.attr / 16)};
        }
    }
}
