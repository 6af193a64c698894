/*
 * Runs the text viewer on files in a temporary directory and reads the screen it leaves behind.
 * The viewer holds control until Esc, so the view helper queues the keys and a final Esc before
 * calling it. The checks read the frame's fields: V and H hold the number of lines and the longest
 * length, L and P the first line and column shown.
 */
#include "toolkit/console/text_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "toolkit/console/console.h"
#include "toolkit/console/headless_console.h"
#include "toolkit/console/key_names.h"

namespace {

// Extended keys are 0xFF followed by a scan code. The braces matter: they make a string of these
// two characters, where parentheses would ask for a count and a fill character.
const std::string ShiftF3{'\xFF', 86};
const std::string CtrlPgDnRaw{'\xFF', 118};

class TextViewerTest : public ::testing::Test {
  protected:
    std::filesystem::path dir;

    void SetUp() override {
        headlessOpen();
        // mkdtemp writes the final name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/viewer_test_XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string writeFile(const std::string& name, const std::string& content) {
        // Binary mode keeps "\r\n" and control bytes as given. The temporary stream closes at the
        // end of the statement, so the file is complete before its path is returned.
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
        // Without this Esc the viewer would go on waiting for keys after the last one in the list.
        headlessKey(KeyEsc);
        ViewTextFile(path);
    }
    // Window row 1 is screen row 2, as the frame takes row 1; the text area spans columns 3 to 78.
    std::string windowRow(int row) { return headlessText(row + 1, 3, 76); }
    std::string position() { return headlessText(25, 66, 12); }
};

TEST_F(TextViewerTest, DrawsTheLayout) {
    std::string path = writeFile("SerLog.txt", "first\nsecond line\n");
    view(path, {});
    EXPECT_EQ(headlessText(1, 1, 3), "   ");
    EXPECT_EQ(headlessText(1, 4, 6 + static_cast<int>(path.size())), "File: " + path);
    // Two lines, the longest being "second line" with 11 characters.
    EXPECT_EQ(headlessText(1, 66, 12), "V:0002 H:011");
    EXPECT_EQ(headlessText(25, 4, 56), "<Lf><Rg><Home><End> <Up><Dw><Pu><Pd><CtlPu><CtlPd> <ESC>");
    EXPECT_EQ(position(), "L:0001 P:001");
    EXPECT_EQ(windowRow(1), "first" + std::string(71, ' '));
    EXPECT_EQ(windowRow(2), "second line" + std::string(65, ' '));
    EXPECT_EQ(headlessFg(1, 4), 7);
    EXPECT_EQ(headlessBg(1, 4), 1);
    EXPECT_EQ(headlessBg(25, 66), 1);
    EXPECT_EQ(headlessBg(2, 3), 0);
    EXPECT_EQ(headlessBg(24, 78), 0);
    for (int col : {1, 2, 79, 80})
        EXPECT_EQ(headlessBg(12, col), 1) << col;
    EXPECT_EQ(consoleColor().foreground, 7);
    EXPECT_EQ(consoleColor().background, 0);
}

TEST_F(TextViewerTest, ShortTextNeverScrolls) {
    std::string path = writeFile("five.txt", numberedLines(5));
    view(path, {KeyDown, KeyPgDn, KeyCtrlPgDn, KeyRight, KeyEnd});
    EXPECT_EQ(position(), "L:0001 P:001");
    EXPECT_EQ(windowRow(1).substr(0, 6), "line 1");
    for (int row = 6; row <= 23; ++row)
        EXPECT_EQ(windowRow(row), std::string(76, ' '));
}

// firstLine is the number of the file line expected at the top of the window once the keys are
// done.
struct PagingCase {
    const char* name;
    std::vector<std::string> keys;
    int firstLine;
};

// The text must not exceed 76 characters, because the unsigned subtraction would wrap round to a
// huge count.
std::string padded(const std::string& text) {
    return text + std::string(76 - text.size(), ' ');
}

class TextViewerPagingTest : public TextViewerTest,
                             public ::testing::WithParamInterface<PagingCase> {};

TEST_P(TextViewerPagingTest, PagesAndClampsAHundredLines) {
    std::string path = writeFile("hundred.txt", numberedLines(100));
    std::vector<std::string> keys = GetParam().keys;
    // The table below names Ctrl+PgDn by a word, which is swapped here for the raw key string.
    for (std::string& key : keys)
        key = key == "ctrlpgdn" ? CtrlPgDnRaw : key;
    view(path, keys);
    int first = GetParam().firstLine;
    EXPECT_EQ(position(),
              "L:" + std::string(first < 10 ? "000" : "00") + std::to_string(first) + " P:001");
    EXPECT_EQ(windowRow(1), padded("line " + std::to_string(first)));
    EXPECT_EQ(windowRow(23), padded("line " + std::to_string(first + 22)));
}

// PgDn moves 23 lines: 1, 24, 47, 70, and the fourth press would reach 93 but is held at 78. PgUp
// from there gives 55. Ctrl with an arrow moves four lines, so two presses down lead to 9 and one
// up to 5. Shift+F3 jumps to the end just as Ctrl+PgDn does.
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
    view(path, {KeyEnd});
    // The longest line has 100 characters and 76 fit, so the last start column is 100 - 76 + 1 =
    // 25. The short line ends before that column and its row is blank.
    EXPECT_EQ(position(), "L:0001 P:025");
    EXPECT_EQ(windowRow(2), longLine.substr(24));
    EXPECT_EQ(windowRow(1), std::string(76, ' '));
}

TEST_F(TextViewerTest, RightStopsAtTheEndAndHomeReturns) {
    std::string path = writeFile("wide.txt", std::string(100, 'w') + "\n");
    view(path, {KeyEnd, KeyRight, KeyRight});
    EXPECT_EQ(position(), "L:0001 P:025");
    // Opening the console again gives the next view a fresh screen and an empty key queue.
    headlessOpen();
    view(path, {KeyEnd, KeyLeft});
    EXPECT_EQ(position(), "L:0001 P:024");
    headlessOpen();
    view(path, {KeyEnd, KeyHome});
    EXPECT_EQ(position(), "L:0001 P:001");
}

TEST_F(TextViewerTest, LinesAreStoredAsTheFileHoldsThem) {
    std::string path = writeFile("mixed.txt",
                                 "tab\there\r\n"
                                 "trailing   \r\n"
                                 "    \n"
                                 "a\rb\rc\n"
                                 "\x01\x1b[2J\x9b end");
    view(path, {});
    // The blank line counts, and so does the last line, which has no line end. The lone carriage
    // returns do not split "a\rb\rc" into more lines.
    EXPECT_EQ(headlessText(1, 66, 6), "V:0005");
    EXPECT_EQ(windowRow(1).substr(0, 10), "tab here  ");
    EXPECT_EQ(windowRow(2), "trailing" + std::string(68, ' '));
    EXPECT_EQ(windowRow(3), std::string(76, ' '));
    EXPECT_EQ(windowRow(4).substr(0, 6), "a b c ");
    // The bytes 0x01 and 0x1b show as one blank apiece, while 0x9b is kept as a character.
    EXPECT_EQ(windowRow(5).substr(0, 10), "  [2J\x9b end");
    // The last line has 10 characters. "trailing" with its three blanks would have 11, so 010 also
    // shows that trailing blanks are not counted.
    EXPECT_EQ(headlessText(1, 75, 3), "010");  // H: the longest line, the control bytes
}

TEST_F(TextViewerTest, MissingOrEmptyFileShowsNothing) {
    consolePrint("menu");
    headlessType("k");
    ViewTextFile((dir / "absent.txt").string());
    ViewTextFile(writeFile("empty.txt", ""));
    EXPECT_EQ(headlessText(1, 1, 4), "menu");
    // Neither call drew anything or took a key: "k" is still waiting.
    EXPECT_EQ(consoleInkey(), "k");
}

TEST_F(TextViewerTest, ShowsTheFirst10000Lines) {
    std::string path = writeFile("big.txt", numberedLines(10050));
    view(path, {KeyCtrlPgDn});
    EXPECT_EQ(headlessText(1, 66, 6), "V:EEEE");
    EXPECT_EQ(windowRow(23).substr(0, 11), "line 10000 ");
    EXPECT_EQ(position(), "L:9978 P:001");
}

TEST_F(TextViewerTest, FieldsTooSmallShowE) {
    std::string path = writeFile("huge.txt", std::string(1200, 'h') + "\n");
    view(path, {KeyEnd});
    EXPECT_EQ(headlessText(1, 66, 12), "V:0001 H:EEE");
    // The start column is 1200 - 76 + 1 = 1125, too wide for three digits just like the length
    // 1200.
    EXPECT_EQ(position(), "L:0001 P:EEE");
}

TEST_F(TextViewerTest, FileExistsMatchesTheNameWithoutRegardToCase) {
    writeFile("SerLog.txt", "x");
    writeFile(".hidden", "x");
    std::filesystem::create_directory(dir / "sub.txt");
    EXPECT_TRUE(FileExists((dir / "serlog.TXT").string()));
    EXPECT_TRUE(FileExists((dir / "SerLog.txt").string()));
    // Wildcards are not expanded, although "*.txt" would match SerLog.txt. Directories, names
    // starting with a dot and the empty name count as not existing.
    EXPECT_FALSE(FileExists((dir / "*.txt").string()));
    EXPECT_FALSE(FileExists((dir / "SerLog.tx?").string()));
    EXPECT_FALSE(FileExists((dir / "sub.txt").string()));
    EXPECT_FALSE(FileExists((dir / ".hidden").string()));
    EXPECT_FALSE(FileExists((dir / "other.txt").string()));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(TextViewerTest, ViewsAFileNamedInAnotherCase) {
    std::string path = writeFile("SerLog.txt", "content\n");
    view((dir / "SERLOG.TXT").string(), {});
    EXPECT_EQ(windowRow(1).substr(0, 7), "content");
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
    // With no key queued the alert runs into the stall limit and throws while still on the screen,
    // which lets the test read its text. The -2 and 3 in it are the count asked for and the
    // highest index of the four-element array.
    headlessSetStallLimit(100);
    EXPECT_THROW(ViewTxtArray("T", lines, -2), std::runtime_error);
    EXPECT_EQ(headlessText(24, 2, 42), " ViewTxtArray: Txl Array Overflow T -2 3  ");
    EXPECT_EQ(headlessFg(24, 3), 15);
    EXPECT_EQ(headlessBg(24, 3), 12);
}

TEST_F(TextViewerTest, HomeAtTheOverflowMessageEndsTheProgram) {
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
    // No Esc is queued, so a viewer that opened here would have no key to end it.
    ViewTxtArray("T", lines, 0);
    EXPECT_EQ(headlessText(1, 1, 4), "kept");
}

}  // namespace
