/*
 * Drives the file and directory selector without a terminal and checks what it leaves behind: the
 * returned name and key, the cells of the headless screen, the current directory and the global
 * selectorMemory. A test queues its keys first and then calls the selector, which runs until one
 * of those keys ends the call, so each key list needs a key that does so. The cursor position in
 * selectorMemory outlives a call, and several tests make a second call to see it carried on. The
 * list helpers underneath are tested at the end on plain numbers and small lists, with no
 * directory involved.
 */
#include "toolkit/select/selector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <tuple>

#include "tests/select/scratch_dir.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/screen_helpers.h"
#include "toolkit/select/dir_listing.h"

namespace {

const std::string KeyF1{"\xFF\x3B"};  // a key the selector does not use: it returns at once
const std::string Help{"Pick a log file"};

// What the selector left in its in/out parameters when it returned.
struct Outcome {
    std::string result;
    std::string key;
    // Goes in as a request to clear the screen and is expected back as 0 once that is done.
    int clearFirst;
};

// Only queues the keys; nothing reads them until a selector call runs. Each string is one key, so
// the two bytes of an extended key stay together.
void press(std::initializer_list<std::string> keys) {
    for (const std::string& key : keys)
        headlessKey(key);
}

class SelectorTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        // Must come first: it makes the empty scratch directory current, and the selector lists
        // whatever directory is current.
        ScratchDirTest::SetUp();
        headlessOpen();
        ScreenHelperDefaults();
        // The memory is global, so without this reset a test would start on the cursor position an
        // earlier test left.
        selectorMemory = SelectorMemory{};
    }

    // A non-empty key going in asks for a quick step, and the same variable brings back the key
    // that ended the call. The message is the fixture's own member, so a test can see the selector
    // empty it.
    Outcome selectFile(int mode, const std::string& extension = "TXT", std::string key = "",
                       int clearFirst = 0) {
        // A value no test expects, so an empty result proves that the selector cleared it and did
        // not merely leave it alone.
        std::string result = "stale";
        SelectFile("Load a log", Help, message, extension, result, mode, key, clearFirst);
        return {result, key, clearFirst};
    }
    // Directory selection has no name to return, so result is a fixed empty string here; the
    // outcome shows in the key and in the current directory.
    Outcome selectDir(int mode, std::string key = "") {
        int clearFirst = 0;
        SelectDir("Choose a folder", Help, message, "TXT", mode, key, clearFirst);
        return {"", key, clearFirst};
    }
    // Runs the selector until it waits for a key that never comes, leaving its screen as it
    // was at that wait.
    void stopAtNextWait(int mode, int kind) {
        // Makes a wait on an empty key queue end in an exception instead of hanging; the throw
        // skips the selector's own clearing, so the half-finished screen can be read.
        headlessSetStallLimit(1000);
        std::string result, key;
        int clearFirst = 0;
        EXPECT_THROW(
            SelectorScreen("Load a log", Help, message, "TXT", result, mode, key, clearFirst, kind),
            std::runtime_error);
    }

    // The text of a file-list row (rows 1..14) without the blanks around the entry.
    static std::string fileRow(int listRow) { return headlessText(6 + listRow, 39, 40); }
    // List row 1 is screen row 7, hence the 6. A list row is a place on the screen, not an entry
    // number: with top at 17, entry 30 stands on list row 14.
    static std::string dirRow(int listRow) { return headlessText(6 + listRow, 3, 33); }
    // Reads the blank cell to the left of the entry, which belongs to the bar but never holds
    // text. It is white only while this list has the focus.
    static bool fileBarOn(int listRow) { return headlessBg(6 + listRow, 38) == White; }
    static bool dirBarOn(int listRow) { return headlessBg(6 + listRow, 2) == White; }
    std::string here() const { return CurrentDirPath(); }

    std::string message;
};

// The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
// count, which makes the string constructor throw.
std::string padded(const std::string& text, int width) {
    return text + std::string(static_cast<size_t>(width) - text.size(), ' ');
}

TEST_F(SelectorTest, DrawsTheScreenInItsLayoutAndColours) {
    makeDir("logs");
    makeFile("a.txt");
    makeFile("a_file_name_far_too_long_for_its_column_1.txt");
    makeFile("skip.dat");
    press({KeyF1});
    // Passes 1 for clearFirst, so that the 0 expected below shows the request was carried out and
    // reset.
    Outcome out = selectFile(0, "TXT", "", 1);
    EXPECT_EQ(out.result, "");
    EXPECT_EQ(out.key, KeyF1);
    EXPECT_EQ(out.clearFirst, 0);

    EXPECT_EQ(headlessText(2, 2, 78), " " + padded("Load a log", 76) + " ");
    EXPECT_EQ(headlessText(4, 2, 6), " Path:");
    EXPECT_EQ(headlessText(4, 8, 72), " " + padded(scratch, 70) + " ");
    EXPECT_EQ(headlessText(6, 2, 35), " Directories:                      ");
    EXPECT_EQ(headlessText(6, 38, 42), " " + padded("Files: *.TXT", 40) + " ");
    EXPECT_EQ(headlessText(7, 2, 35), " " + padded(".", 33) + " ");
    EXPECT_EQ(dirRow(2), padded("..", 33));
    EXPECT_EQ(dirRow(3), padded("logs", 33));
    EXPECT_EQ(dirRow(4), padded("", 33));
    EXPECT_EQ(headlessText(7, 38, 42), " " + padded("a.txt", 40) + " ");
    // The column holds 40 characters, so a longer name keeps its first 37 and ends in three dots.
    EXPECT_EQ(fileRow(2), "a_file_name_far_too_long_for_its_colu...");
    EXPECT_EQ(fileRow(3), padded("", 40));
    EXPECT_EQ(headlessText(22, 1, 80),
              "  File Sel Keys: Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9 Enter Esc Ctrl-A      ");
    EXPECT_EQ(headlessText(24, 3, 77), padded(Help, 77));

    struct Area {
        int row, column, foreground, background;
    };
    // Where a field has two cells listed, they are its left and right ends, so a bar that is too
    // short shows up. The black-on-white pair on row 7 is the cursor bar in the file list, which
    // has the focus at the start.
    for (Area area :
         {Area{2, 2, White, Blue}, Area{2, 79, White, Blue}, Area{4, 7, White, Blue},
          Area{4, 8, LightGrey, Black}, Area{4, 79, LightGrey, Black}, Area{6, 36, White, Blue},
          Area{6, 79, White, Blue}, Area{7, 2, LightGrey, Black}, Area{20, 36, LightGrey, Black},
          Area{7, 38, Black, White}, Area{7, 79, Black, White}, Area{8, 38, LightGrey, Black},
          Area{22, 3, LightGrey, DarkGrey}, Area{24, 3, White, DarkGrey},
          Area{24, 79, White, DarkGrey}}) {
        EXPECT_EQ(headlessFg(area.row, area.column), area.foreground)
            << area.row << "," << area.column;
        EXPECT_EQ(headlessBg(area.row, area.column), area.background)
            << area.row << "," << area.column;
    }
    // Cells the loop does not draw keep the dark grey of the first clearing.
    for (auto [row, column] : {std::pair{1, 1},
                               {3, 40},
                               {5, 10},
                               {21, 1},
                               {23, 5},
                               {25, 80},
                               {10, 1},
                               {10, 37},
                               {10, 80},
                               {24, 2},
                               {24, 80}})
        EXPECT_EQ(headlessBg(row, column), DarkGrey) << row << "," << column;
    EXPECT_FALSE(headlessCursorVisible());
}

// Modes 1, 0 and -1 have set colours; other values, here 2 and -3, fall back to the blue of mode
// 0.
TEST_F(SelectorTest, TheModeChoosesTheColourOfTitleAndHeaders) {
    for (auto [mode, colour] :
         {std::pair{1, Red}, {0, Blue}, {-1, Magenta}, {2, Blue}, {-3, Blue}}) {
        press({KeyF1});
        selectFile(mode);
        // One cell each of the title, the path label and the two list headers.
        for (auto [row, column] : {std::pair{2, 2}, {4, 2}, {6, 2}, {6, 38}})
            EXPECT_EQ(headlessBg(row, column), colour) << "mode " << mode;
    }
}

TEST_F(SelectorTest, ALongPathShowsItsStartAndAnEllipsis) {
    std::string deep(60, 'd');
    makeDir(deep);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    press({KeyF1});
    selectFile(0);
    std::string path = scratch + "/" + deep;
    // Guards the test itself: a path of 70 characters or fewer would fit the field and never be
    // cut.
    ASSERT_GT(path.size(), 70u);
    EXPECT_EQ(headlessText(4, 8, 72), " " + path.substr(0, 67) + "... ");
}

// One selector set-up and the key legend expected on row 22 for each of the three fields.
struct LegendCase {
    // 1 selects a file and starts on the file list; 0 selects a directory and starts on the path
    // field.
    int kind;
    int mode;
    std::string path;
    std::string dirs;
    std::string files;
};

// SelectorTest already derives from the gtest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class SelectorLegendTest : public SelectorTest, public ::testing::WithParamInterface<LegendCase> {};

TEST_P(SelectorLegendTest, EachFieldHasItsLegend) {
    const LegendCase& c = GetParam();
    // Tab moves the focus on: path field, directory list, file list.
    int tabsTo[3] = {c.kind == 1 ? 1 : 0, c.kind == 1 ? 2 : 1, c.kind == 1 ? 0 : 2};
    // Same order as tabsTo. The start field needs no Tab: with kind 1 the file list is reached by
    // 0, the path field by 1 and the directory list by 2.
    const std::string* expected[3] = {&c.path, &c.dirs, &c.files};
    for (int field = 0; field < 3; ++field) {
        for (int i = 0; i < tabsTo[field]; ++i)
            press({KeyTab});
        // An unused key ends the call but leaves the screen up, so the legend can still be read.
        // The next round starts again on the start field, which is why the Tabs are counted from
        // there.
        press({KeyF1});
        std::string result, key;
        int clearFirst = 0;
        SelectorScreen("t", Help, message, "TXT", result, c.mode, key, clearFirst, c.kind);
        // Compares the padding too, plus one blank after it, so the tail of a longer legend left
        // on the row would be noticed.
        EXPECT_EQ(headlessText(22, 3, static_cast<int>(expected[field]->size()) + 1),
                  *expected[field] + " ")
            << "field " << field;
    }
}

// The legend follows what the keys can do: Ins appears only with mode 1 and never on the path
// field, Ctrl-A only for the file list in mode 0, and in directory selection the file list does
// not offer Enter.
INSTANTIATE_TEST_SUITE_P(
    ModesAndKinds, SelectorLegendTest,
    ::testing::Values(
        LegendCase{1, 1, "File Sel Keys: Lf Rg Tab A-Z                                            ",
                   "File Sel Keys: Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9 Enter Esc Ins   ",
                   "File Sel Keys: Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9 Enter Esc Ins   "},
        LegendCase{1, 0, "File Sel Keys: Lf Rg Tab A-Z                                            ",
                   "File Sel Keys: Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9 Enter Esc       ",
                   "File Sel Keys: Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9 Enter Esc Ctrl-A"},
        LegendCase{0, 1, "Dir Sel Keys: Lf Rg Tab A-Z Enter                                      ",
                   "Dir Sel Keys: Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9 Enter Esc Ins   ",
                   "Dir Sel Keys: Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9 Esc             "},
        LegendCase{0, -1, "Dir Sel Keys: Lf Rg Tab A-Z Enter                                      ",
                   "Dir Sel Keys: Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9 Enter Esc       ",
                   "Dir Sel Keys: Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9 Esc             "}));

// The focus runs in a ring: path field, directory list, file list, path field. Tab and Right go
// forward, Shift-Tab and Left go back, and each new call starts on the start field, wherever the
// last one ended.
TEST_F(SelectorTest, TabThreeTimesComesBackAndLeftStepsBack) {
    makeFile("a.txt");
    press({KeyTab, KeyTab, KeyTab, KeyF1});
    selectFile(0);
    EXPECT_TRUE(fileBarOn(1));
    EXPECT_FALSE(dirBarOn(1));
    // The path field shows its focus by a white background at its first cell; black means the
    // focus is elsewhere.
    EXPECT_EQ(headlessBg(4, 8), Black);
    press({KeyRight, KeyF1});  // file list -> path field
    selectFile(0);
    EXPECT_EQ(headlessBg(4, 8), White);
    EXPECT_FALSE(fileBarOn(1));
    press({KeyRight, KeyRight, KeyF1});  // -> path field -> directory list
    selectFile(0);
    EXPECT_EQ(headlessBg(4, 8), Black);
    EXPECT_FALSE(fileBarOn(1));
    EXPECT_TRUE(dirBarOn(1));
    press({KeyRight, KeyLeft, KeyF1});  // Left on the path field goes to the file list
    selectFile(0);
    EXPECT_TRUE(fileBarOn(1));
    EXPECT_EQ(headlessBg(4, 8), Black);
    press({KeyShiftTab, KeyF1});  // file list -> directory list
    selectFile(0);
    EXPECT_TRUE(dirBarOn(1));
    EXPECT_FALSE(fileBarOn(1));
    std::string result, key;
    int clearFirst = 0;
    press({KeyLeft, KeyF1});  // directory mode starts on the path field
    SelectorScreen("t", Help, message, "TXT", result, 0, key, clearFirst, 0);
    EXPECT_TRUE(fileBarOn(1));
}

// With 14 rows the cursor goes 1, 14, 28, 30, and top ends at 30 - 14 + 1 = 17. The second call
// goes on from there: the first PgUp moves to the top row, 17, and the next one a page up, to 3.
TEST_F(SelectorTest, PageKeysWalkThirtyFiles) {
    for (int i = 1; i <= 30; ++i)
        makeFile("F" + std::to_string(i) + ".TXT");
    press({KeyPgDn, KeyPgDn, KeyPgDn, KeyF1});
    selectFile(0);
    EXPECT_EQ(selectorMemory.fileTop, 17);
    EXPECT_EQ(selectorMemory.fileCursor, 30);
    // Holds only if numbers in names are sorted by value; in plain text order F17 would come
    // before F2 and not be entry 17.
    EXPECT_EQ(fileRow(1), padded("F17.TXT", 40));
    EXPECT_EQ(fileRow(14), padded("F30.TXT", 40));
    EXPECT_TRUE(fileBarOn(14));
    press({KeyPgUp, KeyPgUp, KeyF1});
    selectFile(0);
    EXPECT_EQ(selectorMemory.fileTop, 3);
    EXPECT_EQ(selectorMemory.fileCursor, 3);
    EXPECT_TRUE(fileBarOn(1));
}

// On the path field these keys must neither reach a list nor count as unused: an unused key would
// end the call at Down, and the key returned would not be F1.
TEST_F(SelectorTest, CursorKeysOnThePathFieldAreSwallowed) {
    makeFile("a.txt");
    makeFile("b.txt");
    press({KeyTab, KeyDown, KeyEnd, KeyPgDn, KeyShiftTab, KeyF1});
    Outcome out = selectFile(0);
    EXPECT_EQ(out.key, KeyF1);
    EXPECT_EQ(selectorMemory.fileCursor, 1);
}

TEST_F(SelectorTest, TypeAheadBuildsAPrefixUntilAPauseOfOnePointTwoSeconds) {
    for (const char* name : {"ALPHA.TXT", "DELTA.TXT", "DIANA.TXT", "INDIA.TXT", "OSCAR.TXT"})
        makeFile(name);
    struct Case {
        int64_t gapMs;
        const char* second;
        int cursor;
    };
    // A gap below 1200 ms extends the prefix: "DI" finds DIANA, entry 3, and "DZ" the next name
    // after it, INDIA, entry 4. From 1200 ms on the second letter stands alone: "I" finds INDIA,
    // and "Z", beyond every name, stops on the last entry, 5.
    for (Case c : {Case{500, "i", 3}, Case{1100, "I", 3}, Case{1200, "I", 4}, Case{3000, "i", 4},
                   Case{200, "z", 4}, Case{1500, "z", 5}}) {
        int64_t start = headlessNow() + 1000;
        // The second argument is the time of the key on the headless clock, so the pauses are
        // exact and cost no real waiting.
        headlessKey("d", start);
        headlessKey(c.second, start + c.gapMs);
        headlessKey(KeyF1, start + c.gapMs + 10);
        selectFile(0);
        EXPECT_EQ(selectorMemory.fileCursor, c.cursor) << "gap " << c.gapMs;
    }
}

TEST_F(SelectorTest, TypeAheadWorksInTheDirectoryListToo) {
    for (const char* name : {"bin", "lib", "log", "var"})
        makeDir(name);
    press({KeyTab, KeyTab});
    headlessType("lo");
    press({KeyF1});
    selectFile(0);
    // The entries are ".", "..", "bin", "lib", "log", "var". "l" alone would stop at "lib", entry
    // 4; both letters together reach "log", entry 5.
    EXPECT_EQ(selectorMemory.dirCursor, 5);
    EXPECT_TRUE(dirBarOn(5));
}

// The prefix typed in one folder does not carry over into the next: "b" right after
// entering a folder is "b", not "pb".
TEST_F(SelectorTest, TypeAheadStartsAfreshInTheNextFolder) {
    makeDir("proj");
    makeDir("proj/bin");
    makeDir("proj/pbx");
    press({KeyTab, KeyTab});
    headlessType("p");
    press({KeyEnter});
    headlessType("b");
    press({KeyF1});
    selectFile(0);
    // Inside "proj" the entries are ".", "..", "bin" and "pbx", so "b" gives 3, while a prefix
    // left over as "pb" would give 4.
    EXPECT_EQ(selectorMemory.dirCursor, 3);
    EXPECT_TRUE(dirBarOn(3));
}

TEST_F(SelectorTest, OpenModeEnterReturnsTheFileUnderTheCursor) {
    makeFile("a.txt");
    makeFile("b.txt");
    press({KeyDown, KeyEnter});
    Outcome out = selectFile(0);
    EXPECT_EQ(out.result, "b.txt");
    EXPECT_EQ(out.key, KeyEnter);
    // A choice clears the screen to blanks on black before returning, unlike an unused key, which
    // leaves it standing.
    EXPECT_EQ(headlessRow(2), std::string(80, ' '));
    EXPECT_EQ(headlessBg(2, 2), Black);
    // Enter on an empty list also ends the call, with an empty result: no other key is queued
    // behind it.
    press({KeyEnter});
    ASSERT_EQ(unlink("a.txt") + unlink("b.txt"), 0);
    EXPECT_EQ(selectFile(0).result, "");
}

TEST_F(SelectorTest, EscReturnsNothingAndClearsTheScreen) {
    makeFile("a.txt");
    press({KeyEsc});
    Outcome out = selectFile(0);
    EXPECT_EQ(out.result, "");
    EXPECT_EQ(out.key, KeyEsc);
    EXPECT_EQ(headlessRow(7), std::string(80, ' '));
    EXPECT_EQ(headlessBg(7, 40), Black);
}

// The whole key is upper-cased, and that includes the second byte of an extended key: 0x77 is the
// code of "w" and comes back as 0x57. Code that compares the returned key has to expect the folded
// value.
TEST_F(SelectorTest, AnUnusedKeyReturnsItUpperCasedWithoutClearing) {
    makeFile("a.txt");
    press({"\xFF\x77"});  // Ctrl+Home folds to 255, 87
    Outcome out = selectFile(0);
    EXPECT_EQ(out.result, "");
    EXPECT_EQ(out.key, "\xFF\x57");
    EXPECT_EQ(fileRow(1), padded("a.txt", 40));
}

TEST_F(SelectorTest, SaveModeCompletesANewNameWithTheExtension) {
    makeFile("OLD.TXT");
    // Blanks at both ends are dropped, then ".TXT" is appended unless the name contains it
    // anywhere. That check minds the letter case, so "plan.txt" still gets the extension, while
    // "notes.TXT.bak" stays as typed.
    for (auto [typed, returned] : {std::pair{"REPORT", "REPORT.TXT"},
                                   {"  REPORT.TXT ", "REPORT.TXT"},
                                   {"notes.TXT.bak", "notes.TXT.bak"},
                                   {"plan.txt", "plan.txt.TXT"}}) {
        press({KeyIns});
        headlessType(std::string(typed) + "\r");
        Outcome out = selectFile(1);
        EXPECT_EQ(out.result, returned) << typed;
        // Ins as the returned key marks a new name; an existing file comes back with Enter
        // instead.
        EXPECT_EQ(out.key, KeyIns);
        EXPECT_EQ(headlessBg(24, 40), Black);
    }
}

TEST_F(SelectorTest, SaveModeAsksForTheNewNameOnRow24) {
    makeFile("OLD.TXT");
    press({KeyIns});
    headlessType("NE");
    // The typed name has no Enter, so the call stalls inside the name prompt and its cells can be
    // checked.
    stopAtNextWait(1, 1);
    EXPECT_EQ(headlessText(24, 1, 37), std::string(37, ' '));
    EXPECT_EQ(headlessBg(24, 1), DarkGrey);
    EXPECT_EQ(headlessText(24, 38, 14), " New File:? NE");
    EXPECT_EQ(headlessFg(24, 38), Black);
    EXPECT_EQ(headlessBg(24, 38), White);
    EXPECT_EQ(headlessBg(24, 79), White);
    EXPECT_TRUE(headlessCursorVisible());
    // While the prompt has the text cursor, the file list shows no bar.
    EXPECT_FALSE(fileBarOn(1));
}

TEST_F(SelectorTest, AnExistingNameMovesTheCursorAndEnterAsksBeforeOverwriting) {
    for (const char* name : {"A.TXT", "OLD.TXT", "Z.TXT"})
        makeFile(name);
    // Typing an existing name does not return it. It only moves the cursor, here to entry 2, and
    // the Enter after that raises the question.
    press({KeyIns});
    headlessType("OLD\r");
    press({KeyEnter});
    stopAtNextWait(1, 1);
    EXPECT_EQ(selectorMemory.fileCursor, 2);
    EXPECT_EQ(headlessText(24, 1, 37), std::string(37, ' '));
    EXPECT_EQ(headlessBg(24, 37), DarkGrey);
    EXPECT_EQ(headlessText(24, 38, 42), padded(" File Already Exists! Continue [N]?", 42));
    EXPECT_EQ(headlessFg(24, 38), White);
    EXPECT_EQ(headlessBg(24, 38), LightRed);
    EXPECT_EQ(headlessBg(24, 79), LightRed);
    EXPECT_FALSE(headlessCursorVisible());
}

// The typed name of an existing file, in any letter case and with or without its extension,
// puts the cursor on that very file, whatever the list's order: the overwrite question is
// about it and Enter then returns it. A dot-file is an existing file too.
TEST_F(SelectorTest, ATypedExistingNameIsTheFileAskedAboutAndReturned) {
    for (const char* name :
         {"alpha.img", "LOG9.img", "LOG10.img", "report.img", "zulu.img", ".keep.img"})
        makeFile(name);
    struct Case {
        std::string typed;
        std::string file;
    };
    // The result is the file's own spelling, so "REPORT" gives "report.img". The leading dot of
    // ".keep" must not be taken for the start of an extension, or the name would not be completed
    // to ".keep.img".
    for (const Case& c :
         {Case{"report", "report.img"}, Case{"REPORT", "report.img"},
          Case{"Report.img", "report.img"}, Case{"zulu", "zulu.img"}, Case{"LOG10", "LOG10.img"},
          Case{"log9", "LOG9.img"}, Case{".keep", ".keep.img"}, Case{".KEEP.img", ".keep.img"}}) {
        press({KeyIns});
        headlessType(c.typed + "\r");
        press({KeyF1});
        selectFile(1, "img");
        // The unused key ended the first call without choosing, so the remembered cursor tells
        // which file the typed name found. Entry minus top plus 1 turns it into a list row: cursor
        // 3 with top 1 is row 3.
        const int cursor = selectorMemory.fileCursor;
        EXPECT_EQ(fileRow(cursor - selectorMemory.fileTop + 1), padded(c.file, 40)) << c.typed;
        EXPECT_TRUE(fileBarOn(cursor - selectorMemory.fileTop + 1)) << c.typed;
        // The second call opens on the remembered cursor, so Enter asks about that same file.
        press({KeyEnter, "y"});
        Outcome out = selectFile(1, "img");
        EXPECT_EQ(out.result, c.file) << c.typed;
        EXPECT_EQ(out.key, KeyEnter) << c.typed;
        // A key left over would be read by the next round and spoil its result.
        ASSERT_EQ(headlessPendingKeys(), 0) << c.typed;
    }
}

TEST_F(SelectorTest, OnlyYesAtTheOverwriteQuestionReturnsTheFile) {
    makeFile("OLD.TXT");
    for (auto [answer, confirms] :
         {std::pair{"y", true}, {"Y", true}, {"n", false}, {"\r", false}, {"\x1B", false}}) {
        press({KeyEnter, answer});
        // A refusal returns to the lists, so the call needs another key to end. After a yes it
        // would stay in the queue and leak into the next round.
        if (!confirms) press({KeyF1});
        Outcome out = selectFile(1);
        EXPECT_EQ(out.result, confirms ? "OLD.TXT" : "") << int(answer[0]);
        EXPECT_EQ(out.key, confirms ? KeyEnter : KeyF1);
    }
}

TEST_F(SelectorTest, AnEmptyNewNameChangesNothing) {
    makeFile("OLD.TXT");
    press({KeyIns});
    // Trimming leaves nothing of a name made of blanks, so it is treated like no name and the
    // selector carries on.
    headlessType("   \r");
    press({KeyF1});
    Outcome out = selectFile(1);
    EXPECT_EQ(out.result, "");
    EXPECT_EQ(out.key, KeyF1);
    // The name prompt leaves a dark screen behind, on which the loop drew everything anew.
    EXPECT_EQ(headlessBg(1, 1), DarkGrey);
    EXPECT_EQ(fileRow(1), padded("OLD.TXT", 40));
}

TEST_F(SelectorTest, CtrlASelectsAllFilesAfterAConfirmation) {
    makeFile("a.txt");
    press({"\x01", "y"});
    Outcome out = selectFile(0);
    EXPECT_EQ(out.result, "");
    // The result is empty just as after Esc; only the key tells the caller that all files were
    // chosen.
    EXPECT_EQ(out.key, "\x01");
    EXPECT_EQ(headlessBg(7, 40), Black);
    press({"\x01"});
    stopAtNextWait(-1, 1);
    EXPECT_EQ(headlessText(24, 38, 42), padded(" Select All Files, Sure [N]?", 42));
    // Anything but a yes declines, and the selector goes on until the unused key ends it.
    press({"\x01", "x", KeyF1});
    EXPECT_EQ(selectFile(0).key, KeyF1);
    press({"\x01", KeyF1});  // in save mode Ctrl+A does nothing
    EXPECT_EQ(selectFile(1).key, KeyF1);
}

TEST_F(SelectorTest, InsInTheDirectoryListMakesADirectory) {
    makeDir("old");
    press({KeyTab, KeyIns});
    headlessType("fresh dir\r");
    press({KeyIns});
    // An empty name makes no directory and leaves the list usable. The blank inside "fresh dir"
    // above is part of the name and is kept.
    headlessType("\r");
    press({KeyF1});
    selectDir(1);
    struct stat info;
    ASSERT_EQ(stat("fresh dir", &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The list is read again after the creation, so the new directory already stands in its sorted
    // place, after "." and "..".
    EXPECT_EQ(dirRow(3), padded("fresh dir", 33));
    EXPECT_EQ(dirRow(4), padded("old", 33));
}

// A directory removed while the selector shows it (here, before it reads it) gives no file:
// a typed name is not returned, and the lists are read again, so the user moves on.
TEST_F(SelectorTest, NoFileIsChosenInARemovedDirectory) {
    makeDir("gone");
    // The process stays in a directory that is then removed, so the current path can no longer be
    // found out.
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((scratch + "/gone").c_str()), 0);
    press({KeyIns});
    headlessType("fresh\r");
    press({KeyF1});
    Outcome out = selectFile(1);
    EXPECT_EQ(out.result, "");
    EXPECT_EQ(out.key, KeyF1);
    // With no current path to show, the field is drawn blank.
    EXPECT_EQ(headlessText(4, 8, 72), std::string(72, ' '));
    EXPECT_EQ(fileRow(1), padded("", 40));
    press({KeyTab, "a", KeyF1});  // the path field's way out: to the root
    selectFile(1);
    EXPECT_EQ(here(), "/");
}

// Ins makes no directory inside a removed one, nor anywhere else: not at the root, where the
// name would land when joined to the missing path.
TEST_F(SelectorTest, InsMakesNothingInARemovedDirectory) {
    makeDir("gone");
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((scratch + "/gone").c_str()), 0);
    // Joined to an empty path with a slash, this becomes a name under /tmp, where creating it
    // would succeed. The scratch directory's own last part keeps the name unique.
    const std::string name = "tmp/" + scratch.substr(scratch.rfind('/') + 1) + "-made";
    press({KeyShiftTab, KeyIns});
    headlessType(name + "\r");
    press({KeyF1});
    selectFile(1);
    // The overloads taking an error code do not throw, so the removal below is reached and clears
    // up even if the directory was made.
    std::error_code ignored;
    EXPECT_FALSE(std::filesystem::exists("/" + name, ignored));
    std::filesystem::remove("/" + name, ignored);
}

TEST_F(SelectorTest, EnterOnDotAndDotDotGoesToTheRootAndTheParent) {
    makeDir("work");
    makeDir("work/logs");
    makeDir("work/logs/x");
    ASSERT_EQ(chdir("work/logs"), 0);
    press({KeyTab, KeyDown, KeyEnter, KeyF1});  // ".." is the second entry
    selectDir(0);
    EXPECT_EQ(here(), scratch + "/work");
    // Entering another directory puts both cursors back on entry 1, as the old positions mean
    // nothing in the new lists.
    EXPECT_EQ(selectorMemory.dirCursor, 1);
    EXPECT_EQ(selectorMemory.fileCursor, 1);
    EXPECT_TRUE(dirBarOn(1));
    press({KeyTab, KeyDown, KeyDown, KeyEnter, KeyEsc});  // into "logs"
    selectDir(0);
    EXPECT_EQ(here(), scratch + "/work/logs");
    // "." stands for the root, not for the current directory as it does in a shell.
    press({KeyTab, KeyEnter, KeyF1});  // "."
    selectDir(0);
    EXPECT_EQ(here(), "/");
    press({KeyTab, KeyDown, KeyEnter, KeyF1});  // ".." at the root stays there
    selectDir(0);
    EXPECT_EQ(here(), "/");
}

// No name comes back: the directory chosen is simply the one that is current when Enter is
// returned.
TEST_F(SelectorTest, DirectoryModeEnterOnThePathFieldConfirmsTheDirectory) {
    makeDir("sub");
    ASSERT_EQ(chdir("sub"), 0);
    makeFile("in.txt");
    press({KeyEnter});
    Outcome out = selectDir(0);
    EXPECT_EQ(out.key, KeyEnter);
    EXPECT_EQ(here(), scratch + "/sub");
    EXPECT_EQ(headlessBg(2, 2), Black);
}

// The letter itself does not matter, as all 26 lead to the root. A digit is swallowed: the
// selector stays put and runs on until F1.
TEST_F(SelectorTest, ALetterOnThePathFieldGoesToTheRootAndADigitStays) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        ASSERT_EQ(chdir(scratch.c_str()), 0);
        press({KeyTab, std::string(1, letter), KeyF1});
        selectFile(0);
        EXPECT_EQ(here(), "/") << letter;
    }
    ASSERT_EQ(chdir(scratch.c_str()), 0);
    press({KeyTab, "7", KeyF1});
    selectFile(0);
    EXPECT_EQ(here(), scratch);
}

TEST_F(SelectorTest, AMessageIsShownOnTheFirstDrawingOnly) {
    message = "Nothing saved yet";
    press({KeyF1});
    selectFile(0);
    EXPECT_EQ(message, "");
    EXPECT_EQ(headlessText(24, 3, 76), " " + padded("Nothing saved yet", 75));
    EXPECT_EQ(headlessFg(24, 3), White);
    EXPECT_EQ(headlessBg(24, 3), LightRed);
    EXPECT_EQ(headlessBg(24, 78), LightRed);
    message = "shown once";
    // The blank keeps the selector running and so forces a second drawing, on which the help text
    // takes the message's place.
    press({" ", KeyF1});
    selectFile(0);
    EXPECT_EQ(headlessText(24, 3, 77), padded(Help, 77));
    EXPECT_EQ(headlessBg(24, 3), DarkGrey);
}

// Every byte of a name keeps a cell of its own: control bytes show as blanks and never move
// the cursor or ring the bell, in the lists and in the path field; the name chosen is the
// file's own, leading blanks and control bytes included.
TEST_F(SelectorTest, NamesWithControlBytesAndBlanksStayInTheirCells) {
    makeDir("d\ne\a");
    ASSERT_EQ(chdir("d\ne\a"), 0);
    // Listed in the order the selector sorts them, so that names[row - 1] is the file on that list
    // row.
    const std::vector<std::string> names{" lead.txt", "bell\a.txt", "bs\bz.txt",
                                         "cr\ry.txt", "nl\nx.txt",  "tab\tw.txt"};
    for (const std::string& name : names)
        makeFile(name);
    press({KeyF1});
    selectFile(0);
    EXPECT_EQ(headlessText(4, 8, 72), " " + padded(scratch + "/d e ", 70) + " ");
    for (int row = 1; row <= 6; ++row) {
        std::string shown = names[static_cast<size_t>(row - 1)];
        // The names are plain ASCII, so the comparison picks out just the control bytes whether
        // char is signed or not.
        std::replace_if(
            shown.begin(), shown.end(), [](char ch) { return ch < ' '; }, ' ');
        EXPECT_EQ(fileRow(row), padded(shown, 40)) << row;
    }
    EXPECT_EQ(fileRow(7), padded("", 40));
    EXPECT_EQ(dirRow(1), padded(".", 33));
    EXPECT_EQ(dirRow(2), padded("..", 33));
    EXPECT_EQ(headlessText(6, 2, 35), " Directories:                      ");
    EXPECT_EQ(headlessBeeps(), 0);
    press({KeyHome, KeyEnter});
    EXPECT_EQ(selectFile(0).result, " lead.txt");
    // Home makes the choice independent of the cursor remembered from the call before; three Downs
    // then reach the fourth name.
    press({KeyHome, KeyDown, KeyDown, KeyDown, KeyEnter});
    EXPECT_EQ(selectFile(0).result, "cr\ry.txt");
}

TEST_F(SelectorTest, TheNextCallReopensTheFileListWhereTheLastOneStopped) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.DAT"})
        makeFile(name);
    // Esc keeps the position too: two Downs leave the cursor on entry 3, where the next call with
    // the same extension opens.
    press({KeyDown, KeyDown, KeyEsc});
    selectFile(0, "TXT");
    press({KeyF1});
    selectFile(0, "TXT");
    EXPECT_TRUE(fileBarOn(3));
    press({KeyF1});
    // Another extension gives another list, so the remembered position is dropped and the cursor
    // starts at 1.
    selectFile(0, "*");
    EXPECT_TRUE(fileBarOn(1));
}

TEST_F(SelectorTest, AQuickStepReturnsTheNextOrPreviousFileWithoutTheScreen) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "W.DAT", "X.DAT", "Y.DAT", "Z.DAT"})
        makeFile(name);
    press({KeyDown, KeyEsc});
    selectFile(0);
    // No keys are queued from here on: the step is made on the remembered cursor, 2, and returns
    // entry 3 with Enter as its key, as if the user had chosen it.
    Outcome out = selectFile(0, "TXT", "+", 1);
    EXPECT_EQ(out.result, "C.TXT");
    EXPECT_EQ(out.key, KeyEnter);
    EXPECT_EQ(out.clearFirst, 0);
    EXPECT_EQ(headlessBg(10, 10), DarkGrey);
    EXPECT_EQ(headlessText(2, 1, 80), std::string(80, ' '));
    EXPECT_EQ(selectFile(-1, "TXT", "+").result, "C.TXT");  // the last file again
    EXPECT_EQ(selectFile(0, "DAT", "+").result, "X.DAT");   // another extension starts at 1
    // Coming back to TXT is a change of extension again, so the cursor restarts at 1 and "-" has
    // nowhere to go.
    EXPECT_EQ(selectFile(0, "TXT", "-").result, "A.TXT");
    EXPECT_EQ(selectFile(0, "TXT", "-").result, "A.TXT");
    EXPECT_EQ(selectFile(0, "TXT", "+").result, "B.TXT");
}

// Here "+" is ignored and the screen opens as usual, so each call needs a queued key to end it.
TEST_F(SelectorTest, NoQuickStepInSaveModeOrDirectoryMode) {
    makeFile("A.TXT");
    press({KeyF1});
    Outcome save = selectFile(1, "TXT", "+");
    EXPECT_EQ(save.key, KeyF1);
    EXPECT_EQ(save.result, "");
    press({KeyF1});
    EXPECT_EQ(selectDir(0, "+").key, KeyF1);
    EXPECT_EQ(headlessText(2, 3, 15), "Choose a folder");
}

// Esc does not undo moves: a caller that wants the starting directory back has to remember it.
TEST_F(SelectorTest, EscInDirectoryModeLeavesTheDirectoryWhereTheUserMoved) {
    makeDir("deeper");
    press({KeyTab, KeyDown, KeyDown, KeyEnter, KeyEsc});
    selectDir(0);
    EXPECT_EQ(here(), scratch + "/deeper");
}

TEST_F(SelectorTest, TheOverflowMarkerIsAnOrdinaryEntry) {
    for (int i = 1; i <= 2500; ++i)
        makeFile("F" + std::to_string(i) + ".TXT");
    // The cursor is still on entry 1, so the marker stands there when there are too many files,
    // and it comes back like a file name that the caller has to recognise.
    press({KeyEnter});
    EXPECT_EQ(selectFile(0).result, "ZZZZZZ_TOO_MUCH_FILES");
}

struct NavCase {
    int count;
    int top, cursor;  // before
    std::string key;
    int topAfter, cursorAfter;
};

class ListNavKeyTest : public ::testing::TestWithParam<NavCase> {};

TEST_P(ListNavKeyTest, MovesTheCursorAndKeepsItOnAShownRow) {
    // A copy, because ListNavKey changes top and cursor through the references it takes.
    NavCase c = GetParam();
    std::string key = c.key;
    ListNavKey(key, 14, c.count, c.top, c.cursor);
    EXPECT_EQ(c.top, c.topAfter);
    EXPECT_EQ(c.cursor, c.cursorAfter);
    // An emptied key tells the caller that it was used up.
    EXPECT_EQ(key, "");
}

// Page keys first go to the edge of the shown rows and only then turn a page, stopping at the
// ends: 1, 14, 28, 30 going down and 30, 17, 3 going up. Down on the last shown row scrolls by
// one, and an empty list keeps top and cursor at 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, ListNavKeyTest,
    ::testing::Values(NavCase{30, 1, 1, KeyPgDn, 1, 14}, NavCase{30, 1, 14, KeyPgDn, 15, 28},
                      NavCase{30, 15, 28, KeyPgDn, 17, 30}, NavCase{30, 17, 30, KeyPgUp, 17, 17},
                      NavCase{30, 17, 17, KeyPgUp, 3, 3}, NavCase{30, 1, 1, KeyUp, 1, 1},
                      NavCase{30, 17, 30, KeyDown, 17, 30}, NavCase{0, 1, 1, KeyEnd, 1, 1},
                      NavCase{30, 1, 1, KeyEnd, 17, 30}, NavCase{30, 17, 30, KeyHome, 1, 1},
                      NavCase{30, 1, 14, KeyDown, 2, 15}, NavCase{30, 5, 5, KeyUp, 4, 4}));

// Even when the key is not its own, the function pulls a cursor of 40 back to the last entry, 30,
// and sets top to 30 - 14 + 1 = 17.
TEST(ListNavKeyTest, LeavesOtherKeysButStillAppliesTheCursorRule) {
    std::string key = "x";
    int top = 1, cursor = 40;
    ListNavKey(key, 14, 30, top, cursor);
    EXPECT_EQ(key, "x");
    EXPECT_EQ(cursor, 30);
    EXPECT_EQ(top, 17);
}

TEST(ListJumpToPrefixTest, FindsTheFirstEntryAtOrAfterThePrefix) {
    // Entries count from 1; element 0 is only a filler.
    NameList list{"", ".", "..", "ab", "abc", "Delta", "dIANA", "india"};
    struct Case {
        const char* prefix;
        int cursor;
    };
    // The names are upper-cased for the comparison but the prefix is not, so callers must pass it
    // in capitals: "DI" finds "dIANA", while "di" sorts after every capital letter and ends on the
    // last entry. An empty prefix gives entry 1.
    for (Case c : {Case{"D", 5}, Case{"DI", 6}, Case{"ABC", 4}, Case{"AB", 3}, Case{"B", 5},
                   Case{"Z", 7}, Case{"", 1}, Case{"di", 7}}) {
        int top = 1, cursor = 1;
        ListJumpToPrefix(c.prefix, list, 3, 7, top, cursor);
        EXPECT_EQ(cursor, c.cursor) << c.prefix;
        // Together with the next check: the cursor must lie on one of the 3 shown rows.
        EXPECT_LE(top, cursor);
        EXPECT_GT(top + 3, cursor);
    }
}

TEST(DrawListColumnTest, AShortListStartsAtItsFirstEntry) {
    headlessOpen();
    NameList list{"", "one", "two"};
    int top = 5, cursor = 9;
    // Top 5 and cursor 9 lie beyond a list of 2 entries and are corrected through the references.
    // The last argument says whether the bar is drawn.
    DrawListColumn(list, 3, 10, 6, 4, 2, top, cursor, 1);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(headlessText(3, 10, 8), " one    ");
    EXPECT_EQ(headlessText(4, 10, 8), " two    ");
    // Rows below the last entry are painted blank, so nothing of a longer list stays visible.
    EXPECT_EQ(headlessText(5, 10, 8), "        ");
    EXPECT_EQ(headlessBg(4, 10), White);
    EXPECT_EQ(headlessFg(4, 17), Black);
    EXPECT_EQ(headlessBg(3, 10), Black);
    EXPECT_EQ(headlessFg(3, 10), LightGrey);
    DrawListColumn(list, 3, 10, 6, 4, 2, top, cursor, 0);
    EXPECT_EQ(headlessBg(4, 10), Black);
}

}  // namespace
