/*
 * Checks how lists of file names are read, sorted, split into sort keys and printed. A NameList is
 * counted from 1: slot 0 is never an entry, and the last slot is kept for a marker saying that
 * more entries exist than fit. The list tests fill the slots with a known text first, so that
 * slots written by mistake show. The printout tests read the cells back from a headless console,
 * which the fixture opens after the scratch directory is set up.
 */
#include "toolkit/select/name_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/select/scratch_dir.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/select/text_fields.h"

namespace {

// A list with upper bound U, every slot holding "old" so that untouched slots show.
NameList listOf(int upperBound) {
    // One string more than the bound, for the unused slot 0: an upper bound of 300 takes 301
    // strings.
    return NameList(static_cast<size_t>(upperBound) + 1, "old");
}

// Leaves out slot 0. The count must not be above the upper bound, or the range runs past the end
// of the list.
std::vector<std::string> entries(const NameList& list, int count) {
    return {list.begin() + 1, list.begin() + 1 + count};
}

std::vector<std::string> sorted(std::vector<std::string> names, int ordering) {
    // The empty string takes slot 0, so the given names start at slot 1, where SortNameList
    // expects them.
    NameList list{""};
    list.insert(list.end(), names.begin(), names.end());
    SortNameList(list, static_cast<int>(names.size()), ordering);
    return entries(list, static_cast<int>(names.size()));
}

// i in decimal, zero-padded to width digits.
std::string digits(int i, int width) {
    std::string text = std::to_string(i);
    // A number longer than the width stays whole. Without the lower limit of 0, the negative
    // difference would turn into a huge size_t.
    return std::string(static_cast<size_t>(std::max(width - static_cast<int>(text.size()), 0)),
                       '0') +
           text;
}

struct OrderCase {
    int ordering;
    std::vector<std::string> given;
    std::vector<std::string> expected;
};

class SortNameListTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SortNameListTest, PutsEntriesInOrder) {
    EXPECT_EQ(sorted(GetParam().given, GetParam().ordering), GetParam().expected);
}

// Ordering 0 compares the text without regard to case, so LOG10 comes before LOG9, as "1" is below
// "9". Ordering 1 compares the numbers by value: V1.2 and V1.10 share the stem "V1." and are
// placed by 2 and 10. A missing number counts as 0, which makes LOG0.TXT and LOG.TXT equal. Equal
// entries need not keep their order: under ordering 0, "b" is given before "B" but ends behind it.
INSTANTIATE_TEST_SUITE_P(
    Orderings, SortNameListTest,
    ::testing::Values(
        // numbered names: extension, then stem, then the number's value
        OrderCase{1, {"LOG10.TXT", "LOG9.TXT", "log1.txt"}, {"log1.txt", "LOG9.TXT", "LOG10.TXT"}},
        OrderCase{0, {"LOG9.TXT", "LOG10.TXT"}, {"LOG10.TXT", "LOG9.TXT"}},
        OrderCase{1, {"LOG1.TXT", "LOG.TXT"}, {"LOG.TXT", "LOG1.TXT"}},
        OrderCase{1, {"A.TXT", "10.TXT", "7.TXT"}, {"7.TXT", "10.TXT", "A.TXT"}},
        OrderCase{1, {"B.CSV", "README", "A.TXT"}, {"README", "B.CSV", "A.TXT"}},
        OrderCase{1, {"V1.10.TXT", "V1.2.TXT"}, {"V1.2.TXT", "V1.10.TXT"}},
        // equal keys stay where the exchanges leave them
        OrderCase{1, {"file01.txt", "FILE1.TXT"}, {"file01.txt", "FILE1.TXT"}},
        OrderCase{1, {"FILE1.TXT", "file01.txt"}, {"FILE1.TXT", "file01.txt"}},
        OrderCase{1, {"LOG0.TXT", "LOG.TXT"}, {"LOG0.TXT", "LOG.TXT"}},
        OrderCase{0, {"b", "x", "a", "B"}, {"a", "B", "b", "x"}},
        // leading word: shorter word first, then number, then rest
        OrderCase{2, {"ABC1 A", "AB7 X"}, {"AB7 X", "ABC1 A"}},
        OrderCase{2, {"ITEM10 A", "ITEM2 B"}, {"ITEM2 B", "ITEM10 A"}},
        OrderCase{2, {"item2 b", "ITEM2 A"}, {"ITEM2 A", "item2 b"}},
        OrderCase{2, {"A", "  "}, {"  ", "A"}},
        // directories: "." and ".." first whatever else is there
        OrderCase{3, {"-x", "..", "+y", ".", "!z"}, {".", "..", "!z", "+y", "-x"}},
        OrderCase{3, {"b", ".", "A", ".."}, {".", "..", "A", "b"}},
        // too few entries or an unknown ordering: unchanged
        OrderCase{0, {"b"}, {"b"}}, OrderCase{4, {"b", "a"}, {"b", "a"}},
        OrderCase{-1, {"b", "a"}, {"b", "a"}}));

// The names go in from 40 down to 1, so name i starts in slot 41 - i, and its text's address is
// noted as entry i - 1. After the sort, slot i must show that same address: the strings were
// exchanged, not copied. With 23 characters each name is too long for the buffer inside a string
// object, whose address would belong to the slot and not to the text.
TEST(SortNameListTest, ExchangesEntriesWithoutCopyingTheirText) {
    NameList list{""};
    for (int i = 40; i > 0; --i)
        list.push_back("A_LONG_FILE_NAME_" + digits(i, 2) + ".TXT");
    std::vector<const char*> buffers;
    for (int i = 1; i <= 40; ++i)
        buffers.push_back(list[static_cast<size_t>(41 - i)].data());
    SortNameList(list, 40, OrderNumbered);
    for (int i = 1; i <= 40; ++i) {
        EXPECT_EQ(list[static_cast<size_t>(i)], "A_LONG_FILE_NAME_" + digits(i, 2) + ".TXT");
        EXPECT_EQ(list[static_cast<size_t>(i)].data(), buffers[static_cast<size_t>(i - 1)]);
    }
}

TEST(SortNameListTest, SortsOnlyUpToTheCount) {
    NameList list{"", "c", "b", "a"};
    // Only slots 1 and 2 take part, so "a" stays in slot 3 although it would sort first.
    SortNameList(list, 2, OrderPlain);
    EXPECT_EQ(list, (NameList{"", "b", "c", "a"}));
}

// Shared by two suites: first is the stem or the leading word, last the extension or the rest.
struct SplitCase {
    const char* text;
    const char* first;
    const char* number;
    const char* last;
};

class SplitNameNumberExtTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitNameNumberExtTest, SplitsStemNumberAndExtension) {
    std::string stem, number, extension;
    SplitNameNumberExt(GetParam().text, stem, number, extension);
    EXPECT_EQ(stem, GetParam().first);
    EXPECT_EQ(number, GetParam().number);
    EXPECT_EQ(extension, GetParam().last);
}

// The extension starts at the last dot, and the number is the run of digits right before it, so
// V1.2.TXT gives 2 and leaves the earlier 1 in the stem. In ".7" the digit comes after the dot and
// belongs to the extension.
INSTANTIATE_TEST_SUITE_P(Names, SplitNameNumberExtTest,
                         ::testing::Values(SplitCase{"LOG12.TXT", "LOG", "12", ".TXT"},
                                           SplitCase{"V1.2.TXT", "V1.", "2", ".TXT"},
                                           SplitCase{"123.CSV", "", "123", ".CSV"},
                                           SplitCase{"README", "README", "", ""},
                                           SplitCase{"RUN7", "RUN", "7", ""},
                                           SplitCase{".7", "", "", ".7"}));

class SplitWordNumberRestTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWordNumberRestTest, SplitsAtTheFirstWord) {
    std::string word, number, rest;
    SplitWordNumberRest(GetParam().text, word, number, rest);
    EXPECT_EQ(word, GetParam().first);
    EXPECT_EQ(number, GetParam().number);
    EXPECT_EQ(rest, GetParam().last);
}

// Blanks at both ends are dropped, as is the blank between the number and the rest in "ITEM10 A".
// A comma or a tab is kept and begins the rest. A text that starts with digits has an empty word.
INSTANTIATE_TEST_SUITE_P(Texts, SplitWordNumberRestTest,
                         ::testing::Values(SplitCase{"ITEM10 A", "ITEM", "10", "A"},
                                           SplitCase{"  ab7,  x y  ", "ab", "7", ",  x y"},
                                           SplitCase{"42\tz", "", "42", "\tz"},
                                           SplitCase{" , ", "", "", ","},
                                           SplitCase{"", "", "", ""}));

using ReadDirListTest = ScratchDirTest;

TEST_F(ReadDirListTest, DirectoriesStartWithDotAndDotDot) {
    for (const char* name : {"zeta", "Alpha", "-dash", ".git"})
        makeDir(name);
    makeFile("file.txt");
    NameList list = listOf(300);
    int count = -1;
    // Kind 1 asks for directories, and the extension does not limit them; kind 0, used further
    // down, asks for files. The names after the dot entries follow their character codes: "-" is
    // below ".", which is below the letters.
    ReadDirList("TXT", 1, list, count);
    EXPECT_EQ(entries(list, count),
              (std::vector<std::string>{".", "..", "-dash", ".git", "Alpha", "zeta"}));
    // Six entries were found, so slot 7 must be untouched.
    EXPECT_EQ(list[7], "old");
}

TEST_F(ReadDirListTest, FilesOfOneExtensionComeInNumberOrder) {
    for (const char* name : {"LOG10.TXT", "LOG9.TXT", "log1.txt", "LOG2.DAT", ".hidden.txt"})
        makeFile(name);
    makeDir("LOGS.TXT");
    NameList list = listOf(2500);
    int count = -1;
    ReadDirList("TXT", 0, list, count);
    EXPECT_EQ(entries(list, count),
              (std::vector<std::string>{".hidden.txt", "log1.txt", "LOG9.TXT", "LOG10.TXT"}));
    // With "*" the names are ordered as plain text, no longer by number, so LOG10 now comes before
    // LOG9, with LOG2.DAT between them. The directory LOGS.TXT is left out of both lists, though
    // its extension matches.
    ReadDirList("*", 0, list, count);
    EXPECT_EQ(
        entries(list, count),
        (std::vector<std::string>{".hidden.txt", "log1.txt", "LOG10.TXT", "LOG2.DAT", "LOG9.TXT"}));
}

// Names are kept as the directory holds them, so that the name chosen is the file's: leading
// blanks and control bytes stay, and a name of blanks alone is one more entry, after which
// the listing goes on.
TEST_F(ReadDirListTest, NamesAreListedAsTheDirectoryHoldsThem) {
    for (const char* name :
         {"  spaced.txt", "   ", " ", "a.txt", "cr\ry.txt", "nl\nx.txt", "z.txt"})
        makeFile(name);
    NameList list = listOf(10);
    int count = 0;
    ReadDirList("*", 0, list, count);
    EXPECT_EQ(entries(list, count), (std::vector<std::string>{" ", "   ", "  spaced.txt", "a.txt",
                                                              "cr\ry.txt", "nl\nx.txt", "z.txt"}));
    ReadDirList("TXT", 0, list, count);
    EXPECT_EQ(entries(list, count), (std::vector<std::string>{"  spaced.txt", "a.txt", "cr\ry.txt",
                                                              "nl\nx.txt", "z.txt"}));
}

// Only what can be opened as a file is offered as one: a link to a file is, a dangling link
// (choosing it would create the file it leads to) and a FIFO (it would hold the program) are
// not.
TEST_F(ReadDirListTest, FilesAreOnlyWhatOpensAsAFile) {
    makeFile("board.img");
    std::filesystem::create_symlink("board.img", "linked.img");
    std::filesystem::create_symlink("nowhere.img", "dangling.img");
    ASSERT_EQ(mkfifo("hang.img", 0644), 0);
    NameList list = listOf(10);
    int count = 0;
    ReadDirList("img", 0, list, count);
    EXPECT_EQ(entries(list, count), (std::vector<std::string>{"board.img", "linked.img"}));
}

TEST_F(ReadDirListTest, NothingMatchingGivesCountZeroAndKeepsOldEntries) {
    makeFile("a.dat");
    NameList list = listOf(5);
    int count = -1;
    ReadDirList("TXT", 0, list, count);
    // The count is the only sign that nothing was found. The slots keep their earlier contents, so
    // a caller must not read entries beyond the count.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, listOf(5));
}

// upperBound is the index of the last slot, files the number of files made, and marker tells
// whether the overflow marker is expected in slot 1.
struct CapacityCase {
    int upperBound;
    int files;
    int expectedCount;
    bool marker;
};

class ReadDirListCapacityTest : public ScratchDirTest,
                                public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(ReadDirListCapacityTest, TheLastSlotIsKeptForTheOverflowMarker) {
    const CapacityCase& c = GetParam();
    for (int i = 1; i <= c.files; ++i)
        makeFile("F" + digits(i, 4) + ".TXT");
    NameList list = listOf(c.upperBound);
    int count = -1;
    ReadDirList("TXT", 0, list, count);
    // Has to stop the test on a wrong count, because the count is used as an index below.
    ASSERT_EQ(count, c.expectedCount);
    // Under the numbered ordering the marker has no extension and so comes first; which
    // files were left out depends on the order the directory keeps them in.
    EXPECT_EQ(list[1] == NameListOverflowMarker, c.marker);
    if (!c.marker) {
        EXPECT_EQ(list[1], "F0001.TXT");
        EXPECT_EQ(list[static_cast<size_t>(count)], "F" + digits(c.files, 4) + ".TXT");
    }
    // The list has upperBound + 1 slots. With 299 entries under a bound of 300, two stay "old",
    // slot 0 and slot 300; with 300 entries only slot 0 does.
    EXPECT_EQ(std::count(list.begin(), list.end(), "old"), c.upperBound - c.expectedCount + 1);
}

// Each bound is tried on both sides of its limit. 299 files fit a bound of 300, but the 300th
// already overflows: the list then holds 299 names and the marker. 420 files give the same count
// as 300.
INSTANTIATE_TEST_SUITE_P(Bounds, ReadDirListCapacityTest,
                         ::testing::Values(CapacityCase{300, 299, 299, false},
                                           CapacityCase{300, 300, 300, true},
                                           CapacityCase{300, 420, 300, true},
                                           CapacityCase{2500, 2499, 2499, false},
                                           CapacityCase{2500, 2500, 2500, true}));

TEST_F(ReadDirListTest, TheMarkerIsOrderedByItsTextUnderThePlainOrdering) {
    // Six names start with "A" and six with "zzzzzz~". The list keeps seven of the twelve beside
    // the marker, so whichever the directory delivers first, at least one of each kind is in it.
    // That makes sure there is a name to sort behind the marker.
    for (int i = 1; i <= 12; ++i)
        makeFile((i % 2 ? "A" : "zzzzzz~") + digits(i, 2) + ".DAT");
    NameList list = listOf(8);
    int count = 0;
    ReadDirList("*", 0, list, count);
    ASSERT_EQ(count, 8);
    auto marker = std::find(list.begin() + 1, list.end(), NameListOverflowMarker);
    ASSERT_NE(marker, list.end());
    EXPECT_NE(marker, list.end() - 1);
    // KeyUpper makes the comparison ignore case, as the plain ordering does; the raw names need
    // not be in order.
    EXPECT_TRUE(std::is_sorted(list.begin() + 1, list.end(),
                               [](auto& a, auto& b) { return KeyUpper(a) < KeyUpper(b); }));
}

// 297 directories and the two dot entries make 299, which leaves slot 300 free. One more directory
// makes 300 entries, and the last slot goes to the marker instead of a name.
TEST_F(ReadDirListTest, DirectoryCapacityCountsDotEntriesAndOverflowsOnTheNextEntry) {
    for (int i = 1; i <= 297; ++i)
        makeDir("D" + digits(i, 3));
    NameList list = listOf(300);
    int count = 0;
    ReadDirList("*", 1, list, count);
    EXPECT_EQ(count, 299);
    EXPECT_EQ(list[300], "old");
    makeDir("D298");
    ReadDirList("*", 1, list, count);
    EXPECT_EQ(count, 300);
    EXPECT_EQ(list[1], ".");
    EXPECT_EQ(list[300], NameListOverflowMarker);
}

class PrintFileListTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        // The base class sets up the scratch directory, which this override would otherwise skip.
        ScratchDirTest::SetUp();
        headlessOpen();
    }
    // The cells of a row, each width wide, with their padding blanks.
    static std::vector<std::string> cells(int row, int width, int howMany) {
        // Sorted because the printout follows the directory's own order, which a test cannot
        // foresee. Cell i starts at column 1 + i * width: with a width of 16, the third starts at
        // column 33.
        std::vector<std::string> found;
        for (int i = 0; i < howMany; ++i)
            found.push_back(headlessText(row, 1 + i * width, width));
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(PrintFileListTest, FiveSixteenWideCellsFillALine) {
    for (const char* name :
         {"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt", "twenty_char_name.txt"})
        makeFile(name);
    makeFile(".hidden.txt");
    makeFile("other.dat");
    ASSERT_EQ(mkfifo("pipe.txt", 0644), 0);
    makeDir("dir.txt");
    // Six files qualify: the hidden file, the other extension, the FIFO and the directory are left
    // out. Five cells of 16 fill the 80 columns of row 3, and the sixth name goes to row 4.
    PrintFileList("TXT", 16, false);
    EXPECT_EQ(headlessText(1, 1, 80), FitText("Files: " + scratch + "/*.TXT", 80));
    EXPECT_EQ(headlessText(2, 1, 80), std::string(80, ' '));
    std::vector<std::string> shown = cells(3, 16, 5);
    // Any of the six may be the one in row 4, so its cell is added and all are sorted again before
    // the comparison.
    shown.push_back(headlessText(4, 1, 16));
    std::sort(shown.begin(), shown.end());
    // A cell shows at most 15 characters and a blank, so the long name loses its last letter and
    // its extension.
    std::vector<std::string> expected{"a1.txt          ", "a2.txt          ", "a3.txt          ",
                                      "a4.txt          ", "a5.txt          ", "twenty_char_nam "};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(headlessText(4, 17, 64), std::string(64, ' '));
    // The last names are in row 4 and row 5 stays empty, so the cursor waits in row 6.
    EXPECT_EQ(consoleCursorRow(), 6);
    EXPECT_EQ(consoleCursorCol(), 1);
}

TEST_F(PrintFileListTest, AFullLastLineGetsNoEmptyLineAfterIt) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        makeFile(name);
    PrintFileList("txt", 20, true);
    EXPECT_EQ(cells(3, 20, 4),
              (std::vector<std::string>{"a                   ", "b                   ",
                                        "c                   ", "d                   "}));
    // Four cells of 20 fill row 3 exactly. The cursor is again two rows below the last names, so
    // the full row has not added a line of its own.
    EXPECT_EQ(consoleCursorRow(), 5);
}

// A name of blanks alone is printed and the printout goes on; the control bytes of a name (and
// of the directory's path) show as blanks, each in its cell, and never ring the bell.
TEST_F(PrintFileListTest, EveryNameIsPrintedInItsCell) {
    makeDir("d\ne");
    ASSERT_EQ(chdir("d\ne"), 0);
    for (const char* name : {"   ", "a.txt", "nl\nx.txt", "bell\a.txt", "cr\rb\bt\tz"})
        makeFile(name);
    PrintFileList("*", 16, false);
    // The pattern "*" appears as "*.*" in the header, and the line break in the directory's name
    // shows as one blank.
    EXPECT_EQ(headlessText(1, 1, 80), FitText("Files: " + scratch + "/d e/*.*", 80));
    // The five names fill row 3, and the name of three blanks makes a cell that looks empty. It
    // sorts first here; the check of row 4 shows that no name was pushed onto a further line.
    EXPECT_EQ(cells(3, 16, 5),
              (std::vector<std::string>{"                ", "a.txt           ", "bell .txt       ",
                                        "cr b t z        ", "nl x.txt        "}));
    EXPECT_EQ(headlessText(4, 1, 80), std::string(80, ' '));
    EXPECT_EQ(consoleCursorRow(), 5);
    EXPECT_EQ(headlessBeeps(), 0);
}

TEST_F(PrintFileListTest, NoMatchingFilesGiveTheHeaderAndTwoEmptyLines) {
    makeFile("a.dat");
    PrintFileList("TXT", 16, false);
    EXPECT_EQ(headlessText(1, 1, 7), "Files: ");
    EXPECT_EQ(headlessText(2, 1, 80) + headlessText(3, 1, 80), std::string(160, ' '));
    // Row 1 holds the header and rows 2 and 3 are empty, so the cursor stands in row 4.
    EXPECT_EQ(consoleCursorRow(), 4);
    EXPECT_EQ(consoleCursorCol(), 1);
}

}  // namespace
