/*
 * Drives the viewer on a headless console: a test writes a scratch file, queues its keys, runs the
 * viewer and then reads text, colours and cursor off the screen left behind. All keys are queued
 * before the viewer starts, and a closing Esc makes it return. Where a prompt or message is to be
 * seen, Esc is left out and the console throws once the viewer has waited too long. Tests that
 * compare two runs open the console anew between them. The first part covers the text view, the
 * later part the hex view, the search and the switch between the views.
 */
#include "toolkit/viewer/text_viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/scratch_directory.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"

namespace {

// The braces list two characters, 0xFF and 86; in parentheses the values would be taken as a count
// and a character. The key cases expect this key to go to the end, as CtrlPgDnRaw does.
const std::string ShiftF3{'\xFF', 86};
const std::string CtrlPgDnRaw{'\xFF', 118};

// Gives each test an opened headless console and a scratch directory of its own, which TearDown
// removes with all that was written there.
class TextViewerTest : public ::testing::Test {
  protected:
    std::filesystem::path dir;

    void SetUp() override {
        headlessOpen();
        dir = makeScratchDirectory("viewer_test_");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Binary mode keeps returns and control bytes exactly as given, and the temporary stream
    // closes the file before the path is handed out.
    std::string writeFile(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    }
    std::string numberedLines(int count, const std::string& suffix = "") {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += "line " + std::to_string(i) + suffix + "\n";
        return text;
    }
    // Views the file, pressing the keys and then Esc; the screen shows the state after the
    // last key.
    void view(const std::string& path, const std::vector<std::string>& keys) {
        for (const std::string& key : keys)
            headlessKey(key);
        // Without this Esc the viewer would use up its keys and go on waiting for another instead
        // of returning.
        headlessKey(KeyEsc);
        ViewTextFile(path);
    }
    // Window row 1 is screen row 2, below the title row. The 76 text cells are columns 3 to 78,
    // between the blue borders at columns 1, 2, 79 and 80.
    std::string windowRow(int row) { return headlessText(row + 1, 3, 76); }
    // The same 12 cells hold "L:0001 P:001" in the text view and "Ofs:00000000" in the hex view.
    std::string position() { return headlessText(25, 66, 12); }
};

TEST_F(TextViewerTest, DrawsTheLayout) {
    std::string path = writeFile("SerLog.txt", "first\nsecond line\n");
    view(path, {});
    EXPECT_EQ(headlessText(1, 1, 3), "   ");
    EXPECT_EQ(headlessText(1, 4, 6 + static_cast<int>(path.size())), "File: " + path);
    EXPECT_EQ(headlessText(1, 66, 12), "V:0002 H:011");
    EXPECT_EQ(headlessText(25, 4, 56), "<Lf><Rg><Home><End> <Up><Dw><Pu><Pd><CtlPu><CtlPd> <ESC>");
    EXPECT_EQ(position(), "L:0001 P:001");
    EXPECT_EQ(windowRow(1), "first" + std::string(71, ' '));
    EXPECT_EQ(windowRow(2), "second line" + std::string(65, ' '));
    EXPECT_EQ(headlessFg(1, 4), LightGrey);
    EXPECT_EQ(headlessBg(1, 4), Blue);
    EXPECT_EQ(headlessBg(25, 66), Blue);
    EXPECT_EQ(headlessBg(2, 3), Black);
    EXPECT_EQ(headlessBg(24, 78), Black);
    for (int col : {1, 2, 79, 80})
        EXPECT_EQ(headlessBg(12, col), Blue) << col;
    // The colour left for later printing must be light grey on black, not the blue of the frame.
    EXPECT_EQ(consoleColor().foreground, LightGrey);
    EXPECT_EQ(consoleColor().background, Black);
}

TEST_F(TextViewerTest, ShortTextNeverScrolls) {
    std::string path = writeFile("five.txt", numberedLines(5));
    // Five lines fit the 23 rows and their six characters fit the 76 columns, so none of these
    // keys has anywhere to go.
    view(path, {KeyDown, KeyPgDn, KeyCtrlPgDn, KeyRight, KeyEnd});
    EXPECT_EQ(position(), "L:0001 P:001");
    EXPECT_EQ(windowRow(1).substr(0, 6), "line 1");
    for (int row = 6; row <= 23; ++row)
        EXPECT_EQ(windowRow(row), std::string(76, ' '));
}

struct PagingCase {
    const char* name;
    std::vector<std::string> keys;
    // Expected in window row 1. For 100 lines it is at most 100 - 23 + 1 = 78, which puts the last
    // line in row 23.
    int firstLine;
};

// The text may have at most 76 characters: the subtraction is unsigned and would wrap to a huge
// count.
std::string padded(const std::string& text) {
    return text + std::string(76 - text.size(), ' ');
}

// WithParamInterface adds only the parameter; TestWithParam would bring in ::testing::Test a
// second time, beside the one TextViewerTest derives from.
class TextViewerPagingTest : public TextViewerTest,
                             public ::testing::WithParamInterface<PagingCase> {};

TEST_P(TextViewerPagingTest, PagesAndClampsAHundredLines) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    std::vector<std::string> keys = GetParam().keys;
    for (std::string& key : keys)
        key = key == "ctrlpgdn" ? CtrlPgDnRaw : key;
    view(path, keys);
    int first = GetParam().firstLine;
    EXPECT_EQ(position(),
              "L:" + std::string(first < 10 ? "000" : "00") + std::to_string(first) + " P:001");
    EXPECT_EQ(windowRow(1), padded("line " + std::to_string(first)));
    EXPECT_EQ(windowRow(23), padded("line " + std::to_string(first + 22)));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TextViewerPagingTest,
    ::testing::Values(PagingCase{"CtrlPgDn", {"ctrlpgdn"}, 78}, PagingCase{"PgDn", {KeyPgDn}, 24},
                      PagingCase{"PgDn4", {KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn}, 78},
                      PagingCase{"PgDn5", {KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn}, 78},
                      PagingCase{"ShiftF3", {ShiftF3}, 78},
                      PagingCase{"CtrlDown2", {KeyCtrlDown, KeyCtrlDown}, 9},
                      PagingCase{"CtrlUp", {KeyCtrlDown, KeyCtrlDown, KeyCtrlUp}, 5},
                      PagingCase{"DownUp", {KeyDown, KeyDown, KeyUp}, 2},
                      PagingCase{"UpAtTop", {KeyUp}, 1},
                      PagingCase{"PgUpFromEnd", {"ctrlpgdn", KeyPgUp}, 55},
                      PagingCase{"CtrlPgUp", {"ctrlpgdn", KeyCtrlPgUp}, 1},
                      PagingCase{"OtherKeys", {"x", "q"}, 1}),
    [](const ::testing::TestParamInfo<PagingCase>& param) { return param.param.name; });

TEST_F(TextViewerTest, ScrollsSidewaysToTheLongestLine) {
    std::string longLine;
    for (int i = 0; i < 100; ++i)
        longLine += static_cast<char>('A' + i % 26);
    std::string path = writeFile("wide.txt", "short\n" + longLine + "\n");
    // The longest line has 100 characters, so the last start column is 100 - 76 + 1 = 25, which is
    // index 24 of the string. The short line is then wholly left of the window and its row is
    // blank.
    view(path, {KeyEnd});
    EXPECT_EQ(position(), "L:0001 P:025");
    EXPECT_EQ(windowRow(2), longLine.substr(24));
    EXPECT_EQ(windowRow(1), std::string(76, ' '));
}

TEST_F(TextViewerTest, RightStopsAtTheEndAndHomeReturns) {
    std::string path = writeFile("wide.txt", std::string(100, 'w') + "\n");
    // End already stands at the last start column, so both Right keys must change nothing.
    view(path, {KeyEnd, KeyRight, KeyRight});
    EXPECT_EQ(position(), "L:0001 P:025");
    headlessOpen();
    view(path, {KeyEnd, KeyLeft});
    EXPECT_EQ(position(), "L:0001 P:024");
    headlessOpen();
    view(path, {KeyEnd, KeyHome});
    EXPECT_EQ(position(), "L:0001 P:001");
}

TEST_F(TextViewerTest, LinesAreStoredAsTheFileHoldsThem) {
    // Five lines: blanks before a line end are dropped, a tab or a return inside a line shows as a
    // blank, and the last line counts though no feed ends it.
    std::string path = writeFile("mixed.txt",
                                 "tab\there\r\n"
                                 "trailing   \r\n"
                                 "    \n"
                                 "a\rb\rc\n"
                                 "\x01\x1b[2J\x9b end");
    view(path, {});
    EXPECT_EQ(headlessText(1, 66, 6), "V:0005");
    EXPECT_EQ(windowRow(1).substr(0, 10), "tab here  ");
    EXPECT_EQ(windowRow(2), "trailing" + std::string(68, ' '));
    EXPECT_EQ(windowRow(3), std::string(76, ' '));
    EXPECT_EQ(windowRow(4).substr(0, 6), "a b c ");
    // Bytes 0x01 and 0x1B take a blank cell each while 0x9B is drawn as itself, so the line keeps
    // its ten columns.
    EXPECT_EQ(windowRow(5).substr(0, 10), "  [2J\x9b end");
    EXPECT_EQ(headlessText(1, 75, 3), "010");  // H: the longest line, the control bytes
}

TEST_F(TextViewerTest, MissingOrEmptyFileShowsNothing) {
    consolePrint("menu");
    // The k must still be in the queue at the end: for a missing or an empty file the viewer
    // returns without taking a key or touching the screen.
    headlessType("k");
    ViewTextFile((dir / "absent.txt").string());
    ViewTextFile(writeFile("empty.txt", ""));
    EXPECT_EQ(headlessText(1, 1, 4), "menu");
    EXPECT_EQ(consoleInkey(), "k");
}

TEST_F(TextViewerTest, ShowsTheFirst10000Lines) {
    std::string path = writeFile("big.txt", numberedLines(10050));
    view(path, {KeyCtrlPgDn});
    // 10000 needs five digits and the field has four, so it shows E's. The top line, 10000 - 22 =
    // 9978, still fits its own field.
    EXPECT_EQ(headlessText(1, 66, 6), "V:EEEE");
    EXPECT_EQ(windowRow(23).substr(0, 11), "line 10000 ");
    EXPECT_EQ(position(), "L:9978 P:001");
}

TEST_F(TextViewerTest, FieldsTooSmallShowE) {
    std::string path = writeFile("huge.txt", std::string(1200, 'h') + "\n");
    // 1200 does not fit the three digits of H, and End goes to column 1200 - 76 + 1 = 1125, which
    // does not fit P either.
    view(path, {KeyEnd});
    EXPECT_EQ(headlessText(1, 66, 12), "V:0001 H:EEE");
    EXPECT_EQ(position(), "L:0001 P:EEE");
}

TEST_F(TextViewerTest, ViewsAFileNamedInAnotherCase) {
    std::string path = writeFile("SerLog.txt", "content\n");
    view((dir / "SERLOG.TXT").string(), {});
    EXPECT_EQ(windowRow(1).substr(0, 7), "content");
}

// A log copied from another PC may lie beside the one just saved under another case: the
// file of exactly the name asked for is the one shown, whatever the directory's order.
TEST_F(TextViewerTest, ViewsTheFileOfExactlyThatNameBeforeACaseVariant) {
    // Each file holds its own name, so the first row tells which one was opened. This needs a file
    // system that keeps names apart by case.
    for (const char* name : {"SERLOG.TXT", "serlog.txt", "SerLog.txt", "SerLog.TXT"})
        writeFile(name, std::string(name) + "\n");
    for (const char* name : {"SERLOG.TXT", "serlog.txt", "SerLog.txt", "SerLog.TXT"}) {
        view((dir / name).string(), {});
        EXPECT_EQ(windowRow(1).substr(0, 10), name);
    }
}

TEST_F(TextViewerTest, ArrayCountBeyondTheArrayShowsTheOverflowMessage) {
    std::vector<std::string> lines(4);
    headlessType("k");
    ViewTxtArray("T", lines, 7);
    EXPECT_EQ(headlessPendingKeys(), 0);
    EXPECT_EQ(consoleInkey(), "");
    // The alert is gone again; its text is what the alert showed.
    EXPECT_EQ(headlessText(24, 1, 79), std::string(79, ' '));
    headlessOpen();
    // No key is queued now, so the alert waits until the stall limit and the console throws,
    // leaving the alert on the screen to be read. Its numbers are the count asked for, -2, and the
    // highest index of the four elements, 3.
    headlessSetStallLimit(100);
    EXPECT_THROW(ViewTxtArray("T", lines, -2), std::runtime_error);
    EXPECT_EQ(headlessText(24, 2, 42), " ViewTxtArray: Txl Array Overflow T -2 3  ");
    EXPECT_EQ(headlessFg(24, 3), White);
    EXPECT_EQ(headlessBg(24, 3), LightRed);
}

TEST_F(TextViewerTest, HomeAtTheOverflowMessageEndsTheProgram) {
    // The block runs in a child process, so the viewer's exit does not end the test program
    // itself.
    EXPECT_EXIT(
        {
            headlessKey(KeyHome);
            std::vector<std::string> lines(2);
            ViewTxtArray("T", lines, 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TextViewerTest, ZeroCountReturnsAtOnce) {
    std::vector<std::string> lines(3);
    consolePrint("kept");
    // Zero is no overflow, so no alert appears. No key is queued either, so the call must return
    // without waiting for one.
    ViewTxtArray("T", lines, 0);
    EXPECT_EQ(headlessText(1, 1, 4), "kept");
}

// ---- The hex view and the search ----------------------------------------------------------

const std::string AltF2{'\xFF', 105};  // upper-cased it is KeyPgUp
const std::string HexLegend = "<Up><Dw><Pu><Pd><CtlPu><CtlPd> <F2>Text </>Find <N>ext <ESC>";
constexpr int MarkFg = Black;
constexpr int MarkBg = Yellow;

// A row of the hex view as a reader expects it, built without the viewer's own code: the
// offset, the bytes in hexadecimal with a wider gap after the eighth, and the bytes
// themselves, a middle dot (the PC's byte 250) in place of each control byte.
std::string hexRow(uint32_t offset, const std::string& bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X  ", offset);
    std::string row = text;
    for (size_t i = 0; i < 16; ++i) {
        if (i < bytes.size())
            std::snprintf(text, sizeof text, "%02X ", static_cast<uint8_t>(bytes[i]));
        // A missing byte takes three blanks, as wide as a digit pair and its gap, which keeps the
        // character column in place on a short last row.
        row += i < bytes.size() ? text : "   ";
        if (i == 7) row += " ";
    }
    // The offset takes 10 cells and the digits 16 x 3 + 1 = 49. With this blank the characters
    // begin at index 60, screen column 63, and a full row comes to exactly 76.
    row += " ";
    // The cast matters where char is signed: byte 0xFF would compare as -1 and be taken for a
    // control byte.
    for (char byte : bytes)
        row += static_cast<uint8_t>(byte) < 32 ? '\xFA' : byte;
    return row + std::string(76 - row.size(), ' ');
}

// The key strings that type a search text at the prompt and end it with Enter.
std::vector<std::string> find(const std::string& text) {
    std::vector<std::string> keys = {"/"};
    for (char ch : text)
        keys.emplace_back(1, ch);
    keys.push_back(KeyEnter);
    return keys;
}

// Joins key lists within one expression. The left list is taken by value, so a list used in
// several runs stays unchanged. Callers spell out the vector type because a bare braced list
// cannot be an operand of +.
std::vector<std::string> operator+(std::vector<std::string> keys,
                                   const std::vector<std::string>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// Every cell of the screen, glyph and attribute, and the cursor.
std::string screenShot() {
    const ConsoleScreen& screen = consoleScreen();
    // The cells are copied as raw bytes, so two shots are equal only when each glyph and colour
    // agrees. The cursor is appended after them, which lets a test compare the leading rows alone.
    std::string shot(reinterpret_cast<const char*>(screen.cells), sizeof screen.cells);
    return shot + std::to_string(screen.cursorRow) + "," + std::to_string(screen.cursorCol);
}

class HexViewTest : public TextViewerTest {
  protected:
    // Views the file with the keys and stops where the viewer waits for one more: the
    // screen shows a prompt or a message as it stands.
    void viewUntilStalled(const std::string& path, const std::vector<std::string>& keys) {
        for (const std::string& key : keys)
            headlessKey(key);
        // Each key takes the viewer 10 ms of virtual time.
        headlessSetStallLimit(100 + 10 * static_cast<int64_t>(keys.size()));
        // No Esc is queued: once the keys are used up the viewer waits until the limit and the
        // console throws, with the screen left as it was. For three keys the limit is 130.
        EXPECT_THROW(ViewTextFile(path), std::runtime_error);
    }
    // The window cells of the hex row that are marked, as a text of "m" and "-".
    std::string marks(int row) {
        std::string shown;
        // Column 3 becomes index 0 of the result, so the indexes match those of windowRow and
        // hexRow. Both colours must agree for a cell to count as marked.
        for (int col = 3; col <= 78; ++col)
            shown += headlessFg(row + 1, col) == MarkFg && headlessBg(row + 1, col) == MarkBg ? 'm'
                                                                                              : '-';
        return shown;
    }
    std::string legend() { return headlessText(25, 1, 79); }
};

// Three blanks and 62 cells of legend fill columns 1 to 65, so the position field follows at
// column 66. The legend may not be longer than 62, or the unsigned subtraction wraps. Callers add
// the 12 cells of the field and two blanks to reach the 79 that are read.
std::string bottomRow(const std::string& legend) {
    return "   " + legend + std::string(62 - legend.size(), ' ');
}

std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char>(value);
    return bytes;
}

TEST_F(HexViewTest, F2ShowsTheFileInHex) {
    const std::string header = "Serial Line Log 12-17-2026 05:17:00 RdCnt=0/00291\r\n";
    const std::string content = header + "abc\tdef";
    std::string path = writeFile("SerLog.txt", content);
    view(path, {KeyF2});
    EXPECT_EQ(headlessText(1, 4, 6 + static_cast<int>(path.size())), "File: " + path);
    // The header has 51 bytes and seven more follow it: 58, or 3Ah.
    EXPECT_EQ(headlessText(1, 66, 12), "Len:0000003A");
    EXPECT_EQ(headlessText(25, 1, 79), bottomRow(HexLegend) + "Ofs:00000000  ");
    EXPECT_EQ(position(), "Ofs:00000000");
    EXPECT_EQ(windowRow(1),
              "00000000  53 65 72 69 61 6C 20 4C  69 6E 65 20 4C 6F 67 20  Serial Line Log ");
    EXPECT_EQ(windowRow(4), hexRow(0x30, content.substr(0x30)));
    EXPECT_EQ(windowRow(4).substr(0, 40), "00000030  31 0D 0A 61 62 63 09 64  65 66");
    EXPECT_EQ(windowRow(4).substr(60),
              "1\xFA\xFA"
              "abc\xFA"
              "def      ");
    for (int row = 5; row <= 23; ++row)
        EXPECT_EQ(windowRow(row), std::string(76, ' ')) << row;
    // Control bytes stand out in dark grey; everything else is light grey on black.
    for (int col = 3; col <= 78; ++col) {
        // Screen row 5 is window row 4, whose characters "1\r\nabc\tdef" begin at column 63. That
        // puts the return at 64, the feed at 65 and the tab at 69.
        const bool placeholder = col == 64 || col == 65 || col == 69;
        EXPECT_EQ(headlessFg(5, col), placeholder ? DarkGrey : LightGrey) << col;
        EXPECT_EQ(headlessBg(5, col), Black) << col;
    }
    for (int col : {1, 2, 79, 80})
        EXPECT_EQ(headlessBg(12, col), Blue) << col;
    EXPECT_EQ(headlessCursorRow(), 24);
    EXPECT_EQ(headlessCursorCol(), 79);
    EXPECT_EQ(consoleColor().foreground, LightGrey);
    EXPECT_EQ(consoleColor().background, Black);
}

TEST_F(HexViewTest, ShowsEveryByteValue) {
    const std::string bytes = allByteValues();
    std::string path = writeFile("bytes.bin", bytes);
    view(path, {KeyF2});
    EXPECT_EQ(headlessText(1, 66, 12), "Len:00000100");
    for (int row = 1; row <= 16; ++row) {
        const auto offset = static_cast<uint32_t>(16 * (row - 1));
        EXPECT_EQ(windowRow(row), hexRow(offset, bytes.substr(offset, 16))) << row;
        // Only bytes 0 to 31, the first two rows, are expected in dark grey; 127 and the bytes
        // above it count as ordinary characters.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(headlessFg(row + 1, 63 + i), offset + i < 32 ? DarkGrey : LightGrey)
                << offset + i;
    }
    // 256 bytes fill 16 rows exactly, so no row with the offset 100h may follow.
    EXPECT_EQ(windowRow(17), std::string(76, ' '));
}

struct HexKeyCase {
    const char* name;
    std::vector<std::string> keys;
    const char* position;
};

class HexViewKeysTest : public HexViewTest, public ::testing::WithParamInterface<HexKeyCase> {};

// 100 rows of 16 bytes and 5 more: 101 rows, the last top row is row 78 (offset 4E0).
TEST_P(HexViewKeysTest, MovesByRowsAndPagesAndStopsAtTheEnds) {
    std::string content;
    // Counting from 1000 keeps the number four digits wide, so each line is exactly one row of 16
    // bytes.
    for (int row = 0; row < 100; ++row)
        content += "row " + std::to_string(1000 + row) + " of 16b\n";
    content += "tail!";
    std::string path = writeFile("rows.txt", content);
    std::vector<std::string> keys = GetParam().keys;
    for (std::string& key : keys)
        key = key == "ctrlpgdn" ? CtrlPgDnRaw : key;
    view(path, std::vector<std::string>{KeyF2} + keys);
    EXPECT_EQ(position(), GetParam().position);
    // Skips "Ofs:" and reads the hex digits, so the rows are checked against the offset the screen
    // itself gives.
    const uint32_t top = static_cast<uint32_t>(std::stoul(position().substr(4), nullptr, 16));
    EXPECT_EQ(windowRow(1), hexRow(top, content.substr(top, 16)));
    // From the last top, 4E0h or 1248, row 23 starts at 1248 + 352 = 1600 and holds the five bytes
    // of "tail!".
    const uint32_t last = top + 22 * 16;
    EXPECT_EQ(windowRow(23), last < content.size() ? hexRow(last, content.substr(last, 16))
                                                   : std::string(76, ' '));
}

// Ctrl+Down moves four rows, so two down and one up leave 4 x 16 = 64, or 40h. A page is 23 rows,
// 368 or 170h, and PgUp from 4E0h gives 370h.
INSTANTIATE_TEST_SUITE_P(
    Keys, HexViewKeysTest,
    ::testing::Values(HexKeyCase{"Down", {KeyDown}, "Ofs:00000010"},
                      HexKeyCase{"UpAtTop", {KeyUp, KeyCtrlUp, KeyPgUp}, "Ofs:00000000"},
                      HexKeyCase{"CtrlDown", {KeyCtrlDown, KeyCtrlDown, KeyCtrlUp}, "Ofs:00000040"},
                      HexKeyCase{"PgDn", {KeyPgDn}, "Ofs:00000170"},
                      HexKeyCase{
                          "PgDnToTheEnd", {KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn}, "Ofs:000004E0"},
                      HexKeyCase{"CtrlPgDn", {"ctrlpgdn"}, "Ofs:000004E0"},
                      HexKeyCase{"ShiftF3", {ShiftF3, KeyDown}, "Ofs:000004E0"},
                      HexKeyCase{"PgUpFromTheEnd", {"ctrlpgdn", KeyPgUp}, "Ofs:00000370"},
                      HexKeyCase{"AltF2IsPgUp", {"ctrlpgdn", AltF2}, "Ofs:00000370"},
                      HexKeyCase{"CtrlPgUp", {"ctrlpgdn", KeyCtrlPgUp}, "Ofs:00000000"},
                      HexKeyCase{"SidewaysKeysDoNothing",
                                 {KeyDown, KeyRight, KeyEnd, KeyLeft, KeyHome, "x"},
                                 "Ofs:00000010"}),
    [](const ::testing::TestParamInfo<HexKeyCase>& param) { return param.param.name; });

TEST_F(HexViewTest, AShortFileNeverScrolls) {
    std::string path = writeFile("short.txt", "no line end at the end");
    view(path, {KeyF2, KeyDown, KeyPgDn, CtrlPgDnRaw});
    EXPECT_EQ(position(), "Ofs:00000000");
    EXPECT_EQ(windowRow(1), hexRow(0, "no line end at t"));
    EXPECT_EQ(windowRow(2), hexRow(16, "he end"));
    EXPECT_EQ(windowRow(2).substr(10, 20), "68 65 20 65 6E 64   ");
    EXPECT_EQ(windowRow(3), std::string(76, ' '));
}

TEST_F(HexViewTest, AnEmptyFileShowsNothingInEitherView) {
    consolePrint("menu");
    headlessKey(KeyF2);
    ViewTextFile(writeFile("empty.txt", ""));
    EXPECT_EQ(headlessText(1, 1, 4), "menu");
    EXPECT_EQ(consoleInkey(), KeyF2);
}

// A fresh save: the header, the few bytes the logger caught, and zeros for the rest of its
// 8192 bytes.
TEST_F(HexViewTest, ShowsTheZeroTailOfAFreshSaveToTheLastByte) {
    const std::string header = "Serial Line Log 12-17-2026 05:17:00 RdCnt=0/00010\r\n";
    const std::string content = header + "0123456789" + std::string(8182, '\0');
    ASSERT_EQ(content.size(), 8243u);
    std::string path = writeFile("SerLog.txt", content);
    view(path, {KeyF2, CtrlPgDnRaw});
    EXPECT_EQ(headlessText(1, 66, 12), "Len:00002033");
    // 8243 bytes make 516 rows. The last starts at 515 x 16 = 2030h with three bytes in it, and
    // the top row lies 22 rows above, at 1ED0h.
    EXPECT_EQ(position(), "Ofs:00001ED0");
    EXPECT_EQ(windowRow(1), hexRow(0x1ED0, std::string(16, '\0')));
    EXPECT_EQ(windowRow(23), hexRow(0x2030, std::string(3, '\0')));
    EXPECT_EQ(windowRow(23).substr(0, 22), "00002030  00 00 00    ");
    EXPECT_EQ(windowRow(23).substr(60), "\xFA\xFA\xFA" + std::string(13, ' '));
}

TEST_F(HexViewTest, OpensAtTheRowHoldingTheTopLinesStart) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    // Line 13 starts at 9 x 7 + 3 x 8 = 87, in the row at offset 50h.
    view(path, {KeyCtrlDown, KeyCtrlDown, KeyCtrlDown, KeyF2});
    EXPECT_EQ(position(), "Ofs:00000050");
}

TEST_F(HexViewTest, ShowsAFileBeyondTheTextViewsLimitsWhole) {
    const std::string content = numberedLines(10050);
    std::string path = writeFile("big.txt", content);
    view(path, {KeyF2, CtrlPgDnRaw});
    // Rounds the offset of the last byte down to its row. Without the - 1 a size that is a
    // multiple of 16 would give an empty row past the end.
    const size_t lastRow = (content.size() - 1) / 16 * 16;
    EXPECT_EQ(windowRow(23), hexRow(static_cast<uint32_t>(lastRow), content.substr(lastRow)));
    // The last line may run over two rows, so their character columns are joined before the
    // search. The \xFA stands for its feed.
    const std::string glyphs = windowRow(22).substr(60) + windowRow(23).substr(60);
    EXPECT_NE(glyphs.find("line 10050\xFA"), std::string::npos);
}

TEST_F(HexViewTest, F2TwiceWithoutARowMoveLeavesTheTextViewExactlyAsItWas) {
    std::string path = writeFile("wide.txt", numberedLines(60, std::string(90, '-') + "|"));
    view(path, {KeyDown, KeyEnd, KeyLeft});
    const std::string before = screenShot();
    headlessOpen();
    view(path, {KeyDown, KeyEnd, KeyLeft, KeyF2, KeyF2});
    EXPECT_EQ(screenShot(), before);
    // The sideways keys do nothing in the hex view, to either view.
    headlessOpen();
    view(path, {KeyDown, KeyEnd, KeyLeft, KeyF2, KeyHome, KeyRight, KeyF2});
    EXPECT_EQ(screenShot(), before);
}

TEST_F(HexViewTest, BackInTheTextViewTheTopLineHoldsTheTopHexRow) {
    const std::string content = numberedLines(100);
    std::string path = writeFile("hundred.txt", content);
    view(path, {KeyRight, KeyF2, KeyPgDn, KeyDown, KeyF2});
    // The hex view's top row starts at offset 24 x 16 = 384, inside line 50.
    const size_t top = 384;
    const size_t lineStart = content.rfind('\n', top - 1) + 1;
    EXPECT_EQ(content.substr(lineStart, 8), "line 50\n");
    EXPECT_EQ(position(), "L:0050 P:001");
    EXPECT_EQ(
        headlessText(25, 1, 79),
        bottomRow("<Lf><Rg><Home><End> <Up><Dw><Pu><Pd><CtlPu><CtlPd> <ESC>") + "L:0050 P:001  ");
    EXPECT_EQ(headlessText(1, 66, 12), "V:0100 H:008");
}

TEST_F(HexViewTest, LinesWithoutAFileHaveNoHexView) {
    std::vector<std::string> lines = {"", "one", "two"};
    headlessKey(KeyEsc);
    ViewTxtArray("T", lines, 2);
    // The run with Esc alone gives the picture that the run with F2 before it must match to the
    // cell: F2 is ignored for an array.
    const std::string before = screenShot();
    headlessOpen();
    headlessKey(KeyF2);
    headlessKey(KeyEsc);
    ViewTxtArray("T", lines, 2);
    EXPECT_EQ(screenShot(), before);
}

TEST_F(HexViewTest, ThePromptTakesTheTextOnTheBottomRow) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    // The \x08 takes back the x, and inside the prompt N is a letter of the text, not the key for
    // the next match.
    viewUntilStalled(path, {"/", "l", "i", "x", "\x08", "N", "e"});
    EXPECT_EQ(legend(), "   Find: liNe" + std::string(66, ' '));
    EXPECT_EQ(headlessFg(25, 10), LightGrey);
    EXPECT_EQ(headlessBg(25, 10), Blue);
    EXPECT_EQ(headlessCursorRow(), 25);
    // Three blanks, the six characters of "Find: " and four letters fill 13 columns, so the cursor
    // waits in the 14th.
    EXPECT_EQ(headlessCursorCol(), 14);
    EXPECT_TRUE(headlessCursorVisible());
    EXPECT_EQ(headlessBg(25, 80), Blue);
}

TEST_F(HexViewTest, ThePromptTakesNoMoreThanTheRowHolds) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    // The prompt takes nine columns and leaves 69 for the text, up to column 78. The last two of
    // the 71 letters only beep, and the cursor stays at 79.
    viewUntilStalled(path, std::vector<std::string>{"/"} + std::vector<std::string>(71, "w"));
    EXPECT_EQ(legend(), "   Find: " + std::string(69, 'w') + " ");
    EXPECT_EQ(headlessBeeps(), 2);
    EXPECT_EQ(headlessCursorCol(), 79);
}

struct CancelCase {
    const char* name;
    std::vector<std::string> keys;
};

class SearchCancelTest : public HexViewTest, public ::testing::WithParamInterface<CancelCase> {};

// Esc or an empty text: the bottom row, the page and the cursor are back as they were, and
// N still has nothing to find.
TEST_P(SearchCancelTest, LeavesTheViewAsItWas) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    // Each cancelled prompt is tried from both views, and a row down from the start, so that a
    // jump back to the top would show.
    for (const std::vector<std::string>& start :
         {std::vector<std::string>{KeyDown}, std::vector<std::string>{KeyF2, KeyDown}}) {
        headlessOpen();
        view(path, start);
        const std::string before = screenShot();
        headlessOpen();
        // The final N shows that the cancelled text was not kept: a search for "li" would leave a
        // mark in the shot.
        view(path, start + GetParam().keys + std::vector<std::string>{"N"});
        EXPECT_EQ(screenShot(), before) << start.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SearchCancelTest,
    ::testing::Values(CancelCase{"Esc", {"/", "l", "i", KeyEsc}},
                      CancelCase{"EmptyText", {"/", KeyEnter}},
                      CancelCase{"ErasedText", {"/", "l", "\x08", "\x08", KeyEnter}}),
    [](const ::testing::TestParamInfo<CancelCase>& param) { return param.param.name; });

TEST_F(HexViewTest, EnterFindsTheTextScrollsToItAndMarksIt) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    view(path, find("line 50"));
    EXPECT_EQ(position(), "L:0050 P:001");
    EXPECT_EQ(legend(), bottomRow("<Lf><Rg><Home><End> <Up><Dw><Pu><Pd><CtlPu><CtlPd> <ESC>") +
                            "L:0050 P:001  ");
    EXPECT_EQ(marks(1), std::string(7, 'm') + std::string(69, '-'));
    for (int row = 2; row <= 23; ++row)
        EXPECT_EQ(marks(row), std::string(76, '-')) << row;
    EXPECT_EQ(consoleColor().foreground, LightGrey);
    EXPECT_EQ(consoleColor().background, Black);
}

TEST_F(HexViewTest, AMatchOnThePageMarksItWithoutScrolling) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    view(path, std::vector<std::string>{KeyDown} + find("ne 5"));
    EXPECT_EQ(position(), "L:0002 P:001");
    EXPECT_EQ(marks(4), "--" + std::string(4, 'm') + std::string(70, '-'));
}

// From the top of the page on; N goes on after the match on the page, or from the top of
// the page when the match has been scrolled away; typed text is taken as typed, and n is N.
TEST_F(HexViewTest, NFindsTheNextMatch) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    view(path, find("line 5"));
    EXPECT_EQ(position(), "L:0001 P:001");
    EXPECT_EQ(marks(5), std::string(6, 'm') + std::string(70, '-'));
    headlessOpen();
    view(path, find("line 5") + std::vector<std::string>{"N"});
    EXPECT_EQ(position(), "L:0050 P:001");
    EXPECT_EQ(marks(5), std::string(76, '-'));
    EXPECT_EQ(marks(1), std::string(6, 'm') + std::string(70, '-'));
    headlessOpen();
    view(path, find("line 5") + std::vector<std::string>{"N", "n"});
    EXPECT_EQ(position(), "L:0050 P:001");
    EXPECT_EQ(marks(1), std::string(76, '-'));
    EXPECT_EQ(marks(2), std::string(6, 'm') + std::string(70, '-'));
    headlessOpen();
    // Line 51 is at the top: after the match at line 5 the next would be line 50.
    view(path, find("line 5") + std::vector<std::string>{KeyPgDn, KeyPgDn, KeyCtrlDown, "N"});
    EXPECT_EQ(position(), "L:0051 P:001");
    EXPECT_EQ(marks(1), std::string(6, 'm') + std::string(70, '-'));
}

TEST_F(HexViewTest, NoMatchSaysSoUntilTheNextKeyAndNothingMoves) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    const std::vector<std::string> toLast = find("line 99") + std::vector<std::string>{KeyUp};
    view(path, toLast);
    const std::string before = screenShot();
    headlessOpen();
    viewUntilStalled(path, toLast + std::vector<std::string>{"N"});
    EXPECT_EQ(legend(), "  " + ("Not found: line 99" + std::string(59, ' ')));
    EXPECT_EQ(headlessFg(25, 3), White);
    EXPECT_EQ(headlessBg(25, 3), LightRed);
    // Compares rows 1 to 24 at two bytes a cell. Row 25 holds the message, and the cursor comes
    // after the cells, so both are left out.
    EXPECT_EQ(screenShot().substr(0, 24 * 80 * 2), before.substr(0, 24 * 80 * 2));
    // The key that takes the message away does nothing else.
    headlessOpen();
    view(path, toLast + std::vector<std::string>{"N", KeyUp});
    EXPECT_EQ(screenShot(), before);
    headlessOpen();
    viewUntilStalled(path, find("no such line"));
    EXPECT_EQ(legend(), "  " + ("Not found: no such line" + std::string(54, ' ')));
}

TEST_F(HexViewTest, ScrollsSidewaysToAMatchBeyondTheWindow) {
    std::string line = std::string(100, '.') + "XYZ" + std::string(20, '.');
    std::string path = writeFile("wide.txt", "short\n" + line + "\n");
    view(path, find("XYZ"));
    // The match ends at column 103, so the view moves just far enough to show it at the right
    // edge: 103 - 76 + 1 = 28.
    EXPECT_EQ(position(), "L:0001 P:028");
    EXPECT_EQ(marks(2), std::string(73, '-') + "mmm");
    headlessOpen();
    // End stands at column 123 - 76 + 1 = 48, so here the match lies left of the window and the
    // view has to go back to column 1.
    view(path, std::vector<std::string>{KeyEnd} + find("short"));
    EXPECT_EQ(position(), "L:0001 P:001");
    EXPECT_EQ(marks(1), std::string(5, 'm') + std::string(71, '-'));
}

TEST_F(HexViewTest, BytesFindsControlBytesInTheTextView) {
    std::string path = writeFile("tabs.txt", "no tab\ta tab\there\n");
    // 09 is the tab, which the line holds at indexes 6 and 12. N moves the mark to the second one,
    // which shows as a marked blank.
    view(path, find("&H09") + std::vector<std::string>{"N"});
    EXPECT_EQ(marks(1), std::string(12, '-') + "m" + std::string(63, '-'));
}

TEST_F(HexViewTest, BytesTextWithoutPairsOfHexDigitsSaysSo) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    viewUntilStalled(path, find("&H0D0"));
    EXPECT_EQ(legend(), "  " + ("&H takes pairs of hex digits: &H0D0" + std::string(42, ' ')));
    headlessOpen();
    view(path,
         std::vector<std::string>{KeyDown} + find("&HZZ") + std::vector<std::string>{KeyUp, "N"});
    EXPECT_EQ(position(), "L:0002 P:001");
}

TEST_F(HexViewTest, HexViewFindsBytesAcrossTheEndOfARow) {
    // CR LF at offsets 15 and 16: the last byte of row 1 and the first of row 2.
    const std::string content = "fifteen bytes..\r\nnext line\r\nlast";
    std::string path = writeFile("rows.txt", content);
    // The digits may be in either case and have blanks between the pairs, as the h may be small:
    // this means the same as &H0D0A.
    view(path, std::vector<std::string>{KeyF2} + find("&h0d 0A"));
    // Byte 15 has its digits at 10 + 15 x 3 + 1 = 56, the 1 being the wider gap, and its character
    // at 60 + 15 = 75. The match goes on in the next row at 10 and 60.
    EXPECT_EQ(marks(1), std::string(56, '-') + "mm" + std::string(17, '-') + "m");
    EXPECT_EQ(marks(2), "----------mm" + std::string(48, '-') + "m" + std::string(15, '-'));
    headlessOpen();
    view(path, std::vector<std::string>{KeyF2} + find("&H0D0A") + std::vector<std::string>{"N"});
    EXPECT_EQ(marks(1), std::string(76, '-'));
    // The second pair is at offsets 26 and 27, bytes 10 and 11 of this row. Their digits start at
    // 10 + 30 + 1 = 41 and take five cells with the blank between, and their characters are at 70
    // and 71.
    EXPECT_EQ(marks(2),
              std::string(41, '-') + "mmmmm" + std::string(24, '-') + "mm" + std::string(4, '-'));
}

TEST_F(HexViewTest, HexViewMarksAMatchAsOneRunAndScrollsToIt) {
    std::string content;
    for (int row = 0; row < 100; ++row)
        content += "row " + std::to_string(1000 + row) + " of 16b\n";
    std::string path = writeFile("rows.txt", content);
    view(path, std::vector<std::string>{KeyF2} + find("1050 of"));
    // The text is in the row at index 50, and 50 x 16 = 800 is 320h.
    EXPECT_EQ(position(), "Ofs:00000320");
    // Bytes 4..10 of the row: their digits and the blanks between them, the gap after the
    // eighth byte included, and their characters.
    EXPECT_EQ(marks(1), std::string(22, '-') + std::string(21, 'm') + std::string(21, '-') +
                            std::string(7, 'm') + std::string(5, '-'));
    // Text search in the hex view finds the bytes as typed; from the top of the page on.
    headlessOpen();
    view(path, std::vector<std::string>{KeyF2, KeyPgDn} + find("row 10"));
    // The row that PgDn puts on top, "row 1023", matches itself, so the page stays. A search from
    // the start of the file would have gone back to offset 0.
    EXPECT_EQ(position(), "Ofs:00000170");
    EXPECT_EQ(marks(1), "----------" + std::string(17, 'm') + std::string(33, '-') +
                            std::string(6, 'm') + std::string(10, '-'));
    headlessOpen();
    // The file has "row" in small letters only, so not finding "ROW" shows that the search tells
    // the cases apart.
    viewUntilStalled(path, std::vector<std::string>{KeyF2} + find("ROW"));
    EXPECT_EQ(legend().substr(0, 16), "  Not found: ROW");
}

TEST_F(HexViewTest, AMatchIsMarkedOnlyInTheViewItWasFoundIn) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    view(path, find("line 7") + std::vector<std::string>{KeyF2});
    for (int row = 1; row <= 23; ++row)
        EXPECT_EQ(marks(row), std::string(76, '-')) << row;
    headlessOpen();
    // Coming back does not restore the mark: the switch drops it for the text view as well.
    view(path, find("line 7") + std::vector<std::string>{KeyF2, KeyF2});
    for (int row = 1; row <= 23; ++row)
        EXPECT_EQ(marks(row), std::string(76, '-')) << row;
}
}  // namespace
