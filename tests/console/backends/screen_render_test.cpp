#include "toolkit/console/backends/screen_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "toolkit/text/code_page_437.h"

namespace {

constexpr int Rows = ConsoleMaxRows;
constexpr int Columns = ConsoleMaxColumns;
constexpr uint8_t LightGreyOnBlack = 7;
constexpr uint8_t LightGreyOnBlue = 7 + 16 * 1;

ConsoleScreen blankScreen(int columns = Columns, int rows = Rows) {
    ConsoleScreen screen{};
    for (auto& row : screen.cells) {
        for (auto& cell : row)
            cell = {' ', LightGreyOnBlack};
    }
    screen.columns = columns;
    screen.rows = rows;
    screen.cursorRow = 1;
    screen.cursorCol = 1;
    screen.cursorVisible = true;
    return screen;
}

void putText(ConsoleScreen& screen, int row, int col, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i)
        screen.cells[row - 1][col - 1 + static_cast<int>(i)] = {static_cast<uint8_t>(text[i]),
                                                                attr};
}

struct TerminalCell {
    std::string glyph = " ";
    int fg = -1;  // terminal colour index, -1 the default colour
    int bg = -1;
};

// A terminal with autowrap off and background colour erase that understands exactly what
// the renderer may send: cursor moves (absolute, relative, carriage return, line feed,
// backspace), colours, erasing, inserting and deleting characters and lines, cursor
// visibility, synchronized output and UTF-8. It may be larger than the screen. Anything
// else fails the test. On inserting or deleting lines it takes the cursor to column 1, as
// xterm does, or leaves it where it is, as the Linux console does.
struct MiniTerminal {
    int width;
    int height;
    std::vector<std::vector<TerminalCell>> cells;
    int row = 1;
    int col = 1;
    int curFg = -1;
    int curBg = -1;
    bool cursorShown = true;
    bool synchronized = false;
    bool lineEditHomes;
    std::set<std::string> seen;  // the final bytes of the sequences and the controls met

    explicit MiniTerminal(int columns = Columns, int rows = Rows, bool homes = true)
        : width(columns),
          height(rows),
          cells(static_cast<size_t>(rows), std::vector<TerminalCell>(static_cast<size_t>(columns))),
          lineEditHomes(homes) {}

    TerminalCell blank() const { return {" ", curFg, curBg}; }
    TerminalCell& at(int r, int c) {
        return cells[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
    }

    void eraseCells(int from, int to) {
        for (int c = from; c <= std::min(to, width); ++c)
            at(row, c) = blank();
    }

    void sgr(int code) {
        if (code == 0) {
            curFg = curBg = -1;
        } else if (code >= 30 && code <= 37) {
            curFg = code - 30;
        } else if (code >= 90 && code <= 97) {
            curFg = code - 90 + 8;
        } else if (code >= 40 && code <= 47) {
            curBg = code - 40;
        } else if (code >= 100 && code <= 107) {
            curBg = code - 100 + 8;
        } else {
            ADD_FAILURE() << "unexpected SGR " << code;
        }
    }

    void mode(int number, bool set) {
        if (number == 25)
            cursorShown = set;
        else if (number == 2026)
            synchronized = set;
        else
            ADD_FAILURE() << "unexpected mode " << number;
    }

    void shiftRows(int n, bool down) {
        auto first = cells.begin() + row - 1;
        if (down)
            std::rotate(first, cells.end() - n, cells.end());
        else
            std::rotate(first, first + n, cells.end());
        auto blanked = down ? first : cells.end() - n;
        std::fill(blanked, blanked + n,
                  std::vector<TerminalCell>(static_cast<size_t>(width), blank()));
        if (lineEditHomes) col = 1;
    }

    void shiftCells(int n, bool right) {
        auto& line = cells[static_cast<size_t>(row - 1)];
        auto first = line.begin() + col - 1;
        if (right)
            std::rotate(first, line.end() - n, line.end());
        else
            std::rotate(first, first + n, line.end());
        auto blanked = right ? first : line.end() - n;
        std::fill(blanked, blanked + n, blank());
    }

    void control(const std::string& params, char final) {
        std::vector<int> numbers;
        bool privateMode = !params.empty() && params[0] == '?';
        std::string digits = privateMode ? params.substr(1) : params;
        size_t start = 0;
        while (start <= digits.size()) {
            size_t end = digits.find(';', start);
            if (end == std::string::npos) end = digits.size();
            numbers.push_back(end == start ? 0 : std::stoi(digits.substr(start, end - start)));
            start = end + 1;
        }
        seen.insert(std::string(1, final));
        int n = std::max(numbers[0], 1);
        if (privateMode && (final == 'h' || final == 'l')) {
            mode(numbers[0], final == 'h');
        } else if (final == 'H') {
            row = std::min(n, height);
            col = std::min(numbers.size() < 2 ? 1 : std::max(numbers[1], 1), width);
        } else if (final == 'G') {
            col = std::min(n, width);
        } else if (final == 'd') {
            row = std::min(n, height);
        } else if (final == 'A' || final == 'B') {
            row = std::clamp(row + (final == 'B' ? n : -n), 1, height);
        } else if (final == 'C' || final == 'D') {
            col = std::clamp(col + (final == 'C' ? n : -n), 1, width);
        } else if (final == 'm') {
            for (int code : numbers)
                sgr(code);
        } else if (final == 'J' && numbers[0] == 2) {
            for (auto& line : cells)
                std::fill(line.begin(), line.end(), blank());
        } else if (final == 'K' && numbers[0] == 0) {
            eraseCells(col, width);
        } else if (final == 'X') {
            eraseCells(col, col + n - 1);
        } else if (final == 'P' || final == '@') {
            shiftCells(std::min(n, width - col + 1), final == '@');
        } else if (final == 'M' || final == 'L') {
            shiftRows(std::min(n, height - row + 1), final == 'L');
        } else {
            ADD_FAILURE() << "unexpected sequence " << params << final;
        }
    }

    void put(const std::string& text) {
        at(row, col) = {text, curFg, curBg};
        if (col < width) ++col;
    }

    void c0(uint8_t byte) {
        if (byte == '\r') {
            col = 1;
            seen.insert("CR");
        } else if (byte == '\n') {
            seen.insert("LF");
            if (row < height) {
                ++row;
                return;
            }
            std::rotate(cells.begin(), cells.begin() + 1, cells.end());
            cells.back().assign(static_cast<size_t>(width), blank());
        } else if (byte == '\b') {
            col = std::max(col - 1, 1);
            seen.insert("BS");
        } else {
            ADD_FAILURE() << "control byte " << int{byte} << " sent to the terminal";
        }
    }

    void feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            auto byte = static_cast<uint8_t>(bytes[i]);
            if (byte == 0x1b) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e))
                    ++end;
                ASSERT_LT(end, bytes.size());
                control(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
            } else if (byte < 0x20) {
                c0(byte);
                ++i;
            } else {
                size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
                put(bytes.substr(i, length));
                i += length;
            }
        }
    }

    // Fails the test where the terminal does not show the screen. A blank shows only its
    // background, so its foreground is not compared.
    void expectShows(const ConsoleScreen& screen) {
        for (int r = 1; r <= screen.rows; ++r) {
            for (int c = 1; c <= screen.columns; ++c) {
                const ConsoleCell& cell = screen.cells[r - 1][c - 1];
                const TerminalCell& shown = at(r, c);
                ASSERT_EQ(shown.glyph, cp437Glyph(cell.ch)) << r << "," << c;
                ASSERT_EQ(shown.bg, terminalColourIndex(cell.attr / 16)) << r << "," << c;
                if (shown.glyph != " ") {
                    ASSERT_EQ(shown.fg, terminalColourIndex(cell.attr % 16)) << r << "," << c;
                }
            }
        }
        EXPECT_EQ(cursorShown, screen.cursorVisible);
        if (screen.cursorVisible) {
            EXPECT_EQ(row, screen.cursorRow);
            EXPECT_EQ(col, screen.cursorCol);
        }
        EXPECT_FALSE(synchronized);
    }

    // Writes over everything beyond the screen, as a terminal larger than the screen may
    // show anything there; none of it may come into the screen.
    void scribbleBeyond(const ConsoleScreen& screen) {
        for (int r = 1; r <= height; ++r) {
            for (int c = 1; c <= width; ++c) {
                if (r > screen.rows || c > screen.columns) at(r, c) = {"#", 3, 5};
            }
        }
    }
};

class ScreenRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen = blankScreen();
        terminal.feed(screenRender(view, screen));
    }
    // Renders the screen, plays the bytes on the terminal, checks it shows the screen and
    // returns the bytes.
    std::string render() {
        std::string frame = screenRender(view, screen);
        terminal.feed(frame);
        terminal.expectShows(screen);
        return frame;
    }
    ScreenView view;
    ConsoleScreen screen;
    MiniTerminal terminal;
};

TEST_F(ScreenRenderTest, UnchangedFrameSendsNothing) {
    EXPECT_EQ(screenRender(view, screen), "");
}

TEST_F(ScreenRenderTest, OneChangedCellIsOneMoveAndOneGlyph) {
    screen.cells[4][9] = {'A', LightGreyOnBlack};
    EXPECT_EQ(render(), "\x1b[5;10HA\x1b[H");
    EXPECT_EQ(render(), "");
}

TEST_F(ScreenRenderTest, OneChangedCellInNewColoursStaysSmall) {
    screen.cells[24][79] = {0xDB, 14 + 16 * 1};  // yellow full block on blue, bottom right
    std::string frame = render();
    EXPECT_EQ(frame, "\x1b[25;80H\x1b[93;44m\xe2\x96\x88\x1b[H");
    EXPECT_LT(frame.size(), 32u);
}

TEST_F(ScreenRenderTest, NeighbouringCellsNeedNoMoveBetweenThem) {
    screen.cells[2][0] = {'o', LightGreyOnBlack};
    screen.cells[2][1] = {'k', 4};
    screen.cursorRow = 3;
    screen.cursorCol = 3;
    EXPECT_EQ(render(), "\n\no\x1b[31mk");  // two rows down from the top left
}

TEST_F(ScreenRenderTest, CursorChangesAloneAreSentAlone) {
    screen.cursorRow = 12;
    screen.cursorCol = 40;
    EXPECT_EQ(render(), "\x1b[12;40H");
    screen.cursorVisible = false;
    EXPECT_EQ(render(), "\x1b[?25l");
    screen.cursorRow = 2;
    EXPECT_EQ(render(), "");
    screen.cursorVisible = true;
    EXPECT_EQ(render(), "\x1b[2d\x1b[?25h");  // to row 2, the column kept
}

// Console colours 1 blue, 2 green, 4 red, 8 bright map onto the terminal's ANSI order.
TEST_F(ScreenRenderTest, ColoursMapOntoTheTerminalsSixteen) {
    const int foregroundCodes[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                     90, 94, 92, 96, 91, 95, 93, 97};
    auto ansiIndex = [](int code) { return code < 90 ? code - 30 : code - 90 + 8; };
    for (int colour = 0; colour < 16; ++colour) {
        int background = 15 - colour;
        screen.cells[2][4] = {'x', static_cast<uint8_t>(colour + 16 * background)};
        terminal.feed(screenRender(view, screen));
        const TerminalCell& shown = terminal.at(3, 5);
        EXPECT_EQ(shown.fg, ansiIndex(foregroundCodes[colour])) << colour;
        EXPECT_EQ(shown.bg, ansiIndex(foregroundCodes[background])) << colour;
    }
}

TEST_F(ScreenRenderTest, FullRepaintDrawsEveryCellInOneSynchronizedFrame) {
    std::mt19937 random(7);
    for (auto& row : screen.cells) {
        for (auto& cell : row)
            cell = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
    }
    screen.cursorRow = 25;
    screen.cursorCol = 80;
    screenViewForget(view);
    terminal.feed("garbage left by someone else");
    std::string frame = render();
    EXPECT_EQ(frame.rfind("\x1b[?2026h", 0), 0u);
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
}

// A full repaint clears in the colours most blanks have, all attributes reset, and then
// draws only what differs from the cleared screen, all in one synchronized frame.
TEST_F(ScreenRenderTest, FullRepaintClearsInTheCommonBlankAndDrawsTheRest) {
    for (auto& row : screen.cells) {
        for (auto& cell : row)
            cell = {' ', LightGreyOnBlue};
    }
    putText(screen, 1, 1, "Menu", 15 + 16 * 1);
    screenViewForget(view);
    EXPECT_EQ(render(),
              "\x1b[?2026h\x1b[?25l\x1b[0;37;44m\x1b[2J\x1b[H\x1b[97mMenu\r\x1b[?25h"
              "\x1b[?2026l");
}

// A short stretch of cells already right is written again rather than jumped over.
TEST_F(ScreenRenderTest, ShortUnchangedGapsAreWrittenThrough) {
    putText(screen, 5, 10, "abcdef", LightGreyOnBlack);
    render();
    screen.cells[4][9].ch = 'A';
    screen.cells[4][12].ch = 'D';
    screen.cursorVisible = false;
    EXPECT_EQ(render(), "\x1b[5;10HAbcD\x1b[?25l");
}

// Runs of blanks are erased: in the middle of a row with ECH, up to its end with EL.
TEST_F(ScreenRenderTest, RunsOfBlanksAreErased) {
    screen.cursorVisible = false;
    for (int row = 1; row <= Rows; ++row)
        putText(screen, row, 1, std::to_string(row), LightGreyOnBlack);  // no two rows alike
    putText(screen, 5, 10, std::string(30, 'x') + "|", LightGreyOnBlack);
    putText(screen, 7, 50, std::string(31, 'y'), LightGreyOnBlack);
    render();
    putText(screen, 5, 10, std::string(30, ' '), LightGreyOnBlack);
    putText(screen, 7, 50, std::string(31, ' '), LightGreyOnBlack);
    EXPECT_EQ(render(), "\x1b[5;10H\x1b[30X\x1b[7;50H\x1b[K");
}

// Erased cells take the background set at the time (background colour erase).
TEST_F(ScreenRenderTest, ErasedBlanksTakeTheirBackground) {
    screen.cursorVisible = false;
    putText(screen, 3, 1, std::string(80, ' '), LightGreyOnBlue);
    EXPECT_EQ(render(), "\n\n\x1b[44m\x1b[K\x1b[?25l");
}

// Numbered lines of text between a title row and a status row.
ConsoleScreen textPage(int firstLine) {
    ConsoleScreen page = blankScreen();
    putText(page, 1, 1, "Title", LightGreyOnBlue);
    putText(page, 25, 1, "Status", LightGreyOnBlue);
    for (int row = 2; row <= 24; ++row)
        putText(page, row, 1, "Line " + std::to_string(firstLine + row), LightGreyOnBlack);
    page.cursorVisible = false;
    return page;
}

// Text scrolled by a few rows: the block is moved by deleting and inserting lines, and
// only the rows it brings in are drawn.
TEST_F(ScreenRenderTest, ScrolledRowsMoveOnTheTerminal) {
    screen = textPage(0);
    render();
    // Three lines on: the exposed rows blanked in black, where their text goes.
    screen = textPage(3);
    EXPECT_EQ(render(), "\x1b[40m\x1b[2H\x1b[3M\x1b[22H\x1b[3LLine 25\n\rLine 26\n\rLine 27");
    screen = textPage(1);  // and two back
    EXPECT_EQ(render(), "\x1b[A\x1b[2M\x1b[2H\x1b[2LLine 3\n\rLine 4");
}

// A row whose text moved sideways is shifted by deleting and inserting characters, then
// the cells that still differ are drawn.
TEST_F(ScreenRenderTest, RowsShiftedSidewaysMoveOnTheTerminal) {
    screen.cursorVisible = false;
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over";
    putText(screen, 4, 3, text, LightGreyOnBlack);
    putText(screen, 4, 70, "|end", LightGreyOnBlue);
    render();
    // One column left: the blank that comes in at the end is inserted in black.
    putText(screen, 4, 3, text.substr(1) + " ", LightGreyOnBlack);
    EXPECT_EQ(render(), "\x1b[40m\x1b[3G\x1b[P\x1b[57G\x1b[@");
    // Two right: the two cells that come in at the start are drawn.
    putText(screen, 4, 3, "T" + text.substr(0, text.size() - 1), LightGreyOnBlack);
    EXPECT_EQ(render(), "\b\x1b[2P\x1b[3G\x1b[2@TT");
}

// The cursor's row is drawn last, so the terminal's cursor ends where the screen has it.
TEST_F(ScreenRenderTest, CursorRowComesLast) {
    screen.cells[2][5].ch = 'a';   // row 3
    screen.cells[9][20].ch = 'b';  // row 10
    screen.cursorRow = 3;
    screen.cursorCol = 7;
    EXPECT_EQ(render(), "\x1b[10;21Hb\x1b[3;6Ha");
}

// A viewer of a long log: a blue frame round black text, a position field on the last row,
// the cursor after the text's last column.
struct LogViewer {
    int top = 0;
    int left = 0;
    static std::string line(int number) {
        std::string text = "12:00:" + std::to_string(number % 60) + " RX line " +
                           std::to_string(number) + ": emulated board, generator source; ";
        return text + std::string(static_cast<size_t>(number * 37 % 60), 'z') + " end";
    }
    ConsoleScreen draw() const {
        ConsoleScreen page = blankScreen();
        for (auto& row : page.cells) {
            for (auto& cell : row)
                cell = {' ', LightGreyOnBlue};
        }
        putText(page, 25, 66, "L:" + std::to_string(1000 + top), LightGreyOnBlue);
        for (int row = 2; row <= 24; ++row) {
            std::string text = line(top + row).substr(static_cast<size_t>(left));
            text.resize(76, ' ');
            putText(page, row, 3, text, LightGreyOnBlack);
        }
        page.cursorRow = 24;
        page.cursorCol = 79;
        return page;
    }
};

// Down costs the viewer the text row it brings in (76 columns) and at most 36 bytes
// besides; Right a short sequence a row.
TEST_F(ScreenRenderTest, ViewerKeysSendLittle) {
    LogViewer viewer;
    screen = viewer.draw();
    render();
    for (int key = 0; key < 10; ++key) {
        viewer.top += 1;
        screen = viewer.draw();
        EXPECT_LE(render().size(), 112u) << key;
    }
    for (int key = 0; key < 5; ++key) {
        viewer.left += 1;
        screen = viewer.draw();
        EXPECT_LE(render().size(), 23 * 18u + 40) << key;
    }
}

// A page of the viewer's hex view: rows of light-grey text with the dark-grey dots of control
// bytes among them. A new page switches to dark grey once for all its dots, not there and
// back for each.
TEST_F(ScreenRenderTest, ScatteredCellsOfAnotherColourShareOneSwitch) {
    constexpr uint8_t DarkGreyOnBlack = 8;
    std::mt19937 random(16);
    for (int page = 1; page <= 2; ++page) {
        for (int row = 2; row <= 24; ++row) {
            for (int col = 3; col <= 78; ++col) {
                const auto glyph = static_cast<uint8_t>('!' + random() % 90);
                screen.cells[row - 1][col - 1] = random() % 8 == 0
                                                     ? ConsoleCell{0xFA, DarkGreyOnBlack}
                                                     : ConsoleCell{glyph, LightGreyOnBlack};
            }
        }
        const std::string frame = render();
        size_t switches = 0;  // to dark grey
        for (size_t at = frame.find("\x1b[90m"); at != std::string::npos;
             at = frame.find("\x1b[90m", at + 1))
            ++switches;
        EXPECT_EQ(switches, 1u) << page;
    }
}

// ---- Frames of random changes --------------------------------------------------------------

const uint8_t Palette[] = {LightGreyOnBlack, LightGreyOnBlue, 15 + 16 * 4, 14 + 16 * 1};

ConsoleCell randomCell(std::mt19937& random) {
    const uint8_t glyphs[] = {' ', ' ', ' ', 'a', 'b', 'x', 0, 0xDB, 0xB0, '1'};
    return {glyphs[random() % std::size(glyphs)], Palette[random() % std::size(Palette)]};
}

// A row of words and spaces in one or two colours.
void randomRow(ConsoleCell* row, int columns, std::mt19937& random) {
    uint8_t attr = Palette[random() % std::size(Palette)];
    for (int col = 0; col < columns; ++col) {
        bool blank = random() % 4 == 0 || col > static_cast<int>(random() % (columns * 2));
        row[col] = {static_cast<uint8_t>(blank ? ' ' : 'a' + random() % 26), attr};
    }
}

int randomBetween(std::mt19937& random, int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
}

// Rows first..last move by `by`; the rows they leave are new, or like the row that was
// there but for a few cells, as lines of a log are.
void scrollBlock(ConsoleScreen& screen, std::mt19937& random) {
    int first = randomBetween(random, 1, screen.rows - 1);
    int last = randomBetween(random, first + 1, screen.rows);
    int by = randomBetween(random, 1, std::min(4, last - first)) * (random() % 2 ? 1 : -1);
    ConsoleScreen before = screen;
    for (int row = first; row <= last; ++row) {
        int from = row - by;
        if (from >= first && from <= last) {
            std::memcpy(screen.cells[row - 1], before.cells[from - 1], sizeof screen.cells[0]);
        } else if (random() % 2) {
            randomRow(screen.cells[row - 1], screen.columns, random);
        } else {
            for (int i = randomBetween(random, 1, 4); i > 0; --i)
                screen.cells[row - 1][random() % static_cast<unsigned>(screen.columns)] =
                    randomCell(random);
        }
    }
}

// Cells first..last of some rows move sideways; the cells they leave are new.
void shiftBlock(ConsoleScreen& screen, std::mt19937& random) {
    int top = randomBetween(random, 1, screen.rows);
    int bottom = randomBetween(random, top, std::min(screen.rows, top + 8));
    int first = randomBetween(random, 1, screen.columns - 2);
    int last = randomBetween(random, first + 2, screen.columns);
    int by = randomBetween(random, 1, std::min(3, last - first)) * (random() % 2 ? 1 : -1);
    for (int row = top; row <= bottom; ++row) {
        ConsoleCell before[ConsoleMaxColumns];
        std::memcpy(before, screen.cells[row - 1], sizeof before);
        for (int col = first; col <= last; ++col) {
            int from = col - by;
            bool inside = from >= first && from <= last;
            screen.cells[row - 1][col - 1] = inside ? before[from - 1] : randomCell(random);
        }
    }
}

void randomChange(ConsoleScreen& screen, std::mt19937& random) {
    switch (random() % 6) {
        case 0:
            scrollBlock(screen, random);
            break;
        case 1:
            shiftBlock(screen, random);
            break;
        case 2: {  // a stretch of blanks
            int row = randomBetween(random, 1, screen.rows);
            int first = randomBetween(random, 1, screen.columns);
            int last = random() % 2 ? screen.columns : randomBetween(random, first, screen.columns);
            uint8_t attr = Palette[random() % std::size(Palette)];
            for (int col = first; col <= last; ++col)
                screen.cells[row - 1][col - 1] = {' ', attr};
            break;
        }
        case 3:
            randomRow(screen.cells[randomBetween(random, 1, screen.rows) - 1], screen.columns,
                      random);
            break;
        case 4:
            for (int i = randomBetween(random, 0, 6); i > 0; --i) {
                screen.cells[random() % static_cast<unsigned>(screen.rows)]
                            [random() % static_cast<unsigned>(screen.columns)] = randomCell(random);
            }
            break;
        default:
            break;  // only the cursor moves
    }
}

struct ReplaySize {
    int screenColumns;
    int screenRows;
    int terminalColumns;
    int terminalRows;
    bool lineEditHomes;  // the terminal's cursor goes to column 1 on inserting or deleting lines
};

class RandomReplayTest : public ::testing::TestWithParam<ReplaySize> {};

// Frame after frame of random changes, scrolls and sideways shifts of blocks among them,
// the terminal always shows the screen; also when it is larger than the screen and shows
// anything beyond it. Now and then the view is forgotten and the screen repainted.
TEST_P(RandomReplayTest, TerminalAlwaysShowsTheScreen) {
    const ReplaySize size = GetParam();
    std::mt19937 random(11);
    ConsoleScreen screen = blankScreen(size.screenColumns, size.screenRows);
    for (int row = 1; row <= screen.rows; ++row)
        randomRow(screen.cells[row - 1], screen.columns, random);
    MiniTerminal terminal(size.terminalColumns, size.terminalRows, size.lineEditHomes);
    ScreenView view;
    for (int frame = 0; frame < 1500; ++frame) {
        for (int changes = randomBetween(random, 1, 3); changes > 0; --changes)
            randomChange(screen, random);
        screen.cursorRow = randomBetween(random, 1, screen.rows);
        screen.cursorCol = randomBetween(random, 1, screen.columns);
        screen.cursorVisible = random() % 4 != 0;
        if (frame % 200 == 199) {
            screenViewForget(view);
            terminal.feed("garbage left by someone else");
        }
        terminal.feed(screenRender(view, screen));
        terminal.expectShows(screen);
        if (HasFailure()) FAIL() << "frame " << frame;
        terminal.scribbleBeyond(screen);
    }
    // The frames called on every way the renderer has.
    for (const char* kind : {"M", "L", "P", "@", "X", "K", "CR", "LF", "BS"})
        EXPECT_TRUE(terminal.seen.count(kind)) << kind;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RandomReplayTest,
                         ::testing::Values(ReplaySize{Columns, Rows, Columns, Rows, true},
                                           ReplaySize{Columns, Rows, Columns, Rows, false},
                                           ReplaySize{Columns, Rows, 96, 30, true},
                                           ReplaySize{60, 20, Columns, Rows, false}),
                         [](const ::testing::TestParamInfo<ReplaySize>& test) {
                             const ReplaySize& size = test.param;
                             return "Screen" + std::to_string(size.screenColumns) + "x" +
                                    std::to_string(size.screenRows) + "InTerminal" +
                                    std::to_string(size.terminalColumns) + "x" +
                                    std::to_string(size.terminalRows) +
                                    (size.lineEditHomes ? "" : "ColumnKept");
                         });

}  // namespace
