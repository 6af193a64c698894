/*
 * Checks the bytes screenRender sends to bring a terminal up to date with a ConsoleScreen. The
 * ScreenView remembers what the terminal already shows, so a call sends the differences and
 * updates the view; screenViewForget drops that memory and forces a full repaint. Small changes
 * are compared byte for byte. Large and random ones are fed to MiniTerminal, a small interpreter
 * whose cells are then compared with the screen.
 */
#include "toolkit/console/screen_render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "toolkit/console/cp437.h"

namespace {

constexpr int Rows = ConsoleMaxRows;
constexpr int Columns = ConsoleMaxColumns;
// An attribute is the foreground plus 16 times the background, so 7 is foreground 7 on background
// 0.
constexpr uint8_t LightGreyOnBlack = 7;

ConsoleScreen blankScreen() {
    ConsoleScreen screen{};
    for (auto& row : screen.cells) {
        for (auto& cell : row)
            cell = {' ', LightGreyOnBlack};
    }
    screen.columns = Columns;
    screen.rows = Rows;
    screen.cursorRow = 1;
    screen.cursorCol = 1;
    screen.cursorVisible = true;
    return screen;
}

// A terminal with autowrap off that understands exactly what the renderer may send:
// cursor moves, colours, clearing, cursor visibility, synchronized output and UTF-8.
// Anything else fails the test.
struct MiniTerminal {
    // A cell holds a whole UTF-8 sequence, hence a string. The arrays count from 0, while row and
    // col count from 1 as the cursor sequences do.
    std::string glyph[Rows][Columns];
    int fg[Rows][Columns];
    int bg[Rows][Columns];
    int row = 1;
    int col = 1;
    int curFg = -1;  // terminal colour index, -1 the default colour
    int curBg = -1;
    bool cursorShown = true;
    bool synchronized = false;

    MiniTerminal() { clear(); }

    // Erased cells take the current colours, as on terminals that erase with the background
    // colour. A renderer that cleared without resetting its colours first would leave the wrong
    // ones behind.
    void clear() {
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Columns; ++c) {
                glyph[r][c] = " ";
                fg[r][c] = curFg;
                bg[r][c] = curBg;
            }
        }
    }

    // Codes 30 to 37 and 40 to 47 give colours 0 to 7, codes 90 to 97 and 100 to 107 the bright 8
    // to 15: 93 becomes 93 - 90 + 8 = 11.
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

    void control(const std::string& params, char final) {
        std::vector<int> numbers;
        bool privateMode = !params.empty() && params[0] == '?';
        std::string digits = privateMode ? params.substr(1) : params;
        size_t start = 0;
        // The comparison is <= so that empty parameters still yield one 0. This keeps numbers[0]
        // valid for a bare "\x1b[H", while "5;10" yields 5 and 10.
        while (start <= digits.size()) {
            size_t end = digits.find(';', start);
            if (end == std::string::npos) end = digits.size();
            numbers.push_back(end == start ? 0 : std::stoi(digits.substr(start, end - start)));
            start = end + 1;
        }
        if (privateMode && (final == 'h' || final == 'l')) {
            // Mode 25 is cursor visibility and mode 2026 synchronized output; 'h' switches a mode
            // on and 'l' off.
            if (numbers[0] == 25)
                cursorShown = final == 'h';
            else if (numbers[0] == 2026)
                synchronized = final == 'h';
            else
                ADD_FAILURE() << "unexpected mode " << numbers[0];
        } else if (final == 'H') {
            // A missing or zero coordinate means 1, so "\x1b[H" goes to the top left and "\x1b[3H"
            // to row 3, column 1.
            row = numbers[0] == 0 ? 1 : numbers[0];
            col = numbers.size() < 2 || numbers[1] == 0 ? 1 : numbers[1];
        } else if (final == 'm') {
            for (int code : numbers)
                sgr(code);
        } else if (final == 'J' && numbers[0] == 2) {
            clear();
        } else {
            ADD_FAILURE() << "unexpected sequence " << params << final;
        }
    }

    void put(const std::string& text) {
        ASSERT_TRUE(row >= 1 && row <= Rows && col >= 1 && col <= Columns);
        glyph[row - 1][col - 1] = text;
        fg[row - 1][col - 1] = curFg;
        bg[row - 1][col - 1] = curBg;
        // Without autowrap the cursor stays in the last column, and a further glyph would
        // overwrite the one there.
        if (col < Columns) ++col;
    }

    void feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            auto byte = static_cast<uint8_t>(bytes[i]);
            if (byte == 0x1b) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                size_t end = i + 2;
                // Parameter bytes such as digits, ';' and '?' lie below 0x40, so the first byte
                // from 0x40 to 0x7e ends the sequence.
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e))
                    ++end;
                ASSERT_LT(end, bytes.size());
                control(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
                continue;
            }
            // Line feeds and carriage returns fail here too: the renderer has to place text with
            // cursor moves.
            ASSERT_GE(byte, 0x20) << "control byte sent to the terminal";
            // The lead byte tells the length of the UTF-8 sequence: 0xE2, which starts the full
            // block, is below 0xF0 and gives 3.
            size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            put(bytes.substr(i, length));
            i += length;
        }
    }

    // Fails the test where the terminal does not show the screen.
    void expectShows(const ConsoleScreen& screen) {
        for (int r = 1; r <= Rows; ++r) {
            for (int c = 1; c <= Columns; ++c) {
                const ConsoleCell& cell = screen.cells[r - 1][c - 1];
                ASSERT_EQ(glyph[r - 1][c - 1], cp437Glyph(cell.ch)) << r << "," << c;
                // Both colours are translated from console to terminal order before comparing:
                // attribute 30 is 14 on 1, which the terminal holds as 11 on 4.
                ASSERT_EQ(fg[r - 1][c - 1], terminalColourIndex(cell.attr % 16)) << r << "," << c;
                ASSERT_EQ(bg[r - 1][c - 1], terminalColourIndex(cell.attr / 16)) << r << "," << c;
            }
        }
        EXPECT_EQ(cursorShown, screen.cursorVisible);
        // The position of a hidden cursor is not compared, because the renderer sends no moves for
        // it.
        if (screen.cursorVisible) {
            EXPECT_EQ(row, screen.cursorRow);
            EXPECT_EQ(col, screen.cursorCol);
        }
        // A frame that opens synchronized output must also close it, or the terminal could hold
        // back the picture.
        EXPECT_FALSE(synchronized);
    }
};

class ScreenRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen = blankScreen();
        // This first frame is thrown away. It brings the view in step with the screen, so the
        // tests see just the bytes of their own changes.
        screenRender(view, screen);
    }
    ScreenView view;
    ConsoleScreen screen;
};

TEST_F(ScreenRenderTest, UnchangedFrameSendsNothing) {
    EXPECT_EQ(screenRender(view, screen), "");
}

TEST_F(ScreenRenderTest, OneChangedCellIsOneMoveAndOneGlyph) {
    screen.cells[4][9] = {'A', LightGreyOnBlack};
    // Indexes 4 and 9 are row 5, column 10. No colour is sent because the cell keeps the current
    // one, and the last move takes the cursor back to 1,1.
    EXPECT_EQ(screenRender(view, screen), "\x1b[5;10HA\x1b[H");
    EXPECT_EQ(screenRender(view, screen), "");
}

TEST_F(ScreenRenderTest, OneChangedCellInNewColoursStaysSmall) {
    screen.cells[24][79] = {0xDB, 14 + 16 * 1};  // yellow full block on blue, bottom right
    std::string frame = screenRender(view, screen);
    EXPECT_EQ(frame, "\x1b[25;80H\x1b[93;44m\xe2\x96\x88\x1b[H");
    EXPECT_LT(frame.size(), 32u);
}

TEST_F(ScreenRenderTest, NeighbouringCellsNeedNoMoveBetweenThem) {
    screen.cells[2][0] = {'o', LightGreyOnBlack};
    screen.cells[2][1] = {'k', 4};
    screen.cursorRow = 3;
    screen.cursorCol = 3;
    // After "o" the terminal's cursor already stands on the next cell, and after "k" on 3,3, so
    // neither needs a move. The background is unchanged, so the colour sequence carries the
    // foreground alone.
    EXPECT_EQ(screenRender(view, screen), "\x1b[3Ho\x1b[31mk");
}

TEST_F(ScreenRenderTest, CursorChangesAloneAreSentAlone) {
    screen.cursorRow = 12;
    screen.cursorCol = 40;
    EXPECT_EQ(screenRender(view, screen), "\x1b[12;40H");
    screen.cursorVisible = false;
    EXPECT_EQ(screenRender(view, screen), "\x1b[?25l");
    // A move while hidden sends nothing, but it must not be lost: the new position goes out before
    // the cursor is shown again.
    screen.cursorRow = 2;
    EXPECT_EQ(screenRender(view, screen), "");
    screen.cursorVisible = true;
    EXPECT_EQ(screenRender(view, screen), "\x1b[2;40H\x1b[?25h");
}

// Console colours 1 blue, 2 green, 4 red, 8 bright map onto the terminal's ANSI order.
TEST_F(ScreenRenderTest, ColoursMapOntoTheTerminalsSixteen) {
    const int foregroundCodes[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                     90, 94, 92, 96, 91, 95, 93, 97};
    for (int colour = 0; colour < 16; ++colour) {
        // Pairing a colour with 15 minus itself takes the backgrounds through all sixteen colours
        // as well. Colour 0 goes with 15 and expects "\x1b[30;107m", since a background code is
        // the foreground code plus 10.
        int background = 15 - colour;
        for (auto& row : screen.cells) {
            for (auto& cell : row)
                cell = {'x', static_cast<uint8_t>(colour + 16 * background)};
        }
        screenViewForget(view);
        std::string expected = "\x1b[" + std::to_string(foregroundCodes[colour]) + ";" +
                               std::to_string(foregroundCodes[background] + 10) + "m";
        EXPECT_NE(screenRender(view, screen).find(expected), std::string::npos)
            << "colour " << colour;
    }
}

TEST_F(ScreenRenderTest, FullRepaintDrawsEveryCellInOneSynchronizedFrame) {
    std::mt19937 random(7);
    // Random characters include values below 0x20, which have to arrive as printable glyphs
    // because feed rejects control bytes.
    for (auto& row : screen.cells) {
        for (auto& cell : row)
            cell = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
    }
    screen.cursorRow = 25;
    screen.cursorCol = 80;
    screenViewForget(view);
    std::string frame = screenRender(view, screen);
    EXPECT_EQ(frame.rfind("\x1b[?2026h", 0), 0u);
    // The colours are reset before the clear, so the erased cells get the default colours.
    EXPECT_NE(frame.find("\x1b[0m\x1b[2J"), std::string::npos);
    MiniTerminal terminal;
    // The repaint must not rely on what the terminal held before, nor on where its cursor stood.
    terminal.feed("garbage left by someone else");
    terminal.feed(frame);
    terminal.expectShows(screen);
}

// Frame after frame of random edits, the terminal always shows the screen.
TEST_F(ScreenRenderTest, IncrementalFramesKeepTheTerminalRight) {
    std::mt19937 random(11);
    MiniTerminal terminal;
    // This terminal has seen none of the earlier output, so its first frame has to be a full one.
    screenViewForget(view);
    terminal.feed(screenRender(view, screen));
    for (int frame = 0; frame < 200; ++frame) {
        // Every tenth frame gets 300 edits and the others 0 to 5, which mixes large updates with
        // small or empty ones.
        int edits = frame % 10 == 0 ? 300 : static_cast<int>(random() % 6);
        for (int i = 0; i < edits; ++i) {
            screen.cells[random() % Rows][random() % Columns] = {static_cast<uint8_t>(random()),
                                                                 static_cast<uint8_t>(random())};
        }
        screen.cursorRow = static_cast<int>(random() % Rows) + 1;
        screen.cursorCol = static_cast<int>(random() % Columns) + 1;
        screen.cursorVisible = random() % 4 != 0;
        terminal.feed(screenRender(view, screen));
        terminal.expectShows(screen);
        // A failed ASSERT inside feed or expectShows returns from that helper alone, so the loop
        // has to stop here to report the first bad frame.
        if (HasFailure()) FAIL() << "frame " << frame;
    }
}

}  // namespace
