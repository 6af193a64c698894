#include "toolkit/console/backends/screen_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "tests/support/terminal_model.h"
#include "toolkit/console/console_colours.h"

namespace {

constexpr int Rows = ConsoleMaxRows;
constexpr int Columns = ConsoleMaxColumns;
constexpr uint8_t LightGreyOnBlack = LightGrey + 16 * Black;
constexpr uint8_t LightGreyOnBlue = LightGrey + 16 * Blue;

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

// Plays the renderer's bytes on the terminal; the test fails at bytes the renderer never
// sends.
void play(ModelTerminal& terminal, const std::string& bytes) {
    EXPECT_TRUE(terminalPlay(terminal, bytes)) << "the terminal refused the bytes";
}

// Fails the test where the terminal does not show the screen.
void expectShows(const ModelTerminal& terminal, const ConsoleScreen& screen) {
    EXPECT_EQ(terminalDifference(terminal, screen), "");
}

// Writes over everything beyond the screen, as a terminal larger than the screen may show
// anything there; none of it may come into the screen.
void scribbleBeyond(ModelTerminal& terminal, const ConsoleScreen& screen) {
    for (int r = 1; r <= terminal.rows; ++r) {
        for (int c = 1; c <= terminal.columns; ++c) {
            if (r > screen.rows || c > screen.columns) terminal.cells[r - 1][c - 1] = {U'#', 3, 5};
        }
    }
}

class ScreenRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen = blankScreen();
        play(terminal, screenRender(view, screen));
    }
    // Renders the screen, plays the bytes on the terminal, checks it shows the screen and
    // returns the bytes.
    std::string render() {
        std::string frame = screenRender(view, screen);
        play(terminal, frame);
        expectShows(terminal, screen);
        return frame;
    }
    ScreenView view;
    ConsoleScreen screen;
    ModelTerminal terminal;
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
    screen.cells[24][79] = {0xDB, Yellow + 16 * Blue};  // a full block, bottom right
    std::string frame = render();
    EXPECT_EQ(frame, "\x1b[25;80H\x1b[93;44m\xe2\x96\x88\x1b[H");
    EXPECT_LT(frame.size(), 32u);
}

TEST_F(ScreenRenderTest, NeighbouringCellsNeedNoMoveBetweenThem) {
    screen.cells[2][0] = {'o', LightGreyOnBlack};
    screen.cells[2][1] = {'k', Red};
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
        play(terminal, screenRender(view, screen));
        const TerminalCell& shown = terminal.cells[2][4];
        EXPECT_EQ(shown.foreground, ansiIndex(foregroundCodes[colour])) << colour;
        EXPECT_EQ(shown.background, ansiIndex(foregroundCodes[background])) << colour;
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
    play(terminal, "garbage left by someone else");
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
    putText(screen, 1, 1, "Menu", White + 16 * Blue);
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
    constexpr uint8_t DarkGreyOnBlack = DarkGrey + 16 * Black;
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

const uint8_t Palette[] = {LightGreyOnBlack, LightGreyOnBlue, White + 16 * Red, Yellow + 16 * Blue};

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
    ModelTerminal terminal;
    terminal.columns = size.terminalColumns;
    terminal.rows = size.terminalRows;
    terminal.lineEditHomes = size.lineEditHomes;
    ScreenView view;
    for (int frame = 0; frame < 1500; ++frame) {
        for (int changes = randomBetween(random, 1, 3); changes > 0; --changes)
            randomChange(screen, random);
        screen.cursorRow = randomBetween(random, 1, screen.rows);
        screen.cursorCol = randomBetween(random, 1, screen.columns);
        screen.cursorVisible = random() % 4 != 0;
        if (frame % 200 == 199) {
            screenViewForget(view);
            play(terminal, "garbage left by someone else");
        }
        play(terminal, screenRender(view, screen));
        expectShows(terminal, screen);
        if (HasFailure()) FAIL() << "frame " << frame;
        scribbleBeyond(terminal, screen);
    }
    // The frames called on every way the renderer has.
    const std::pair<const char*, char> kinds[] = {{"M", 'M'},   {"L", 'L'},   {"P", 'P'},
                                                  {"@", '@'},   {"X", 'X'},   {"K", 'K'},
                                                  {"CR", '\r'}, {"LF", '\n'}, {"BS", '\b'}};
    for (auto [kind, byte] : kinds)
        EXPECT_TRUE(terminal.played[static_cast<size_t>(byte)]) << kind;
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
