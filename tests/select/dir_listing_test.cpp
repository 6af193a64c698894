/*
 * Checks directory listing, name patterns and path splitting on a POSIX system. The listing tests
 * fill a scratch directory, which is also the working directory, with files, directories, links
 * and FIFOs, then collect what the visitor is handed. Two helpers do the collecting: one keeps
 * attributes by name, the other keeps the order of delivery. The pattern and path rules are tables
 * of cases that touch no files.
 */
#include "toolkit/select/dir_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tests/select/scratch_dir.h"

namespace {

// Keyed by name, so the order of delivery is lost and a name delivered twice shows only once;
// listedInOrder serves the tests that care about either.
std::map<std::string, int> listed(const std::string& pattern, int mask) {
    std::map<std::string, int> entries;
    ListDirEntries(pattern, mask, [&](const std::string& name, int attributes) {
        entries[name] = attributes;
        return true;
    });
    return entries;
}

std::vector<std::string> listedInOrder(const std::string& pattern, int mask) {
    std::vector<std::string> names;
    ListDirEntries(pattern, mask, [&](const std::string& name, int) {
        names.push_back(name);
        return true;
    });
    return names;
}

using DirListingTest = ScratchDirTest;

TEST_F(DirListingTest, EachKindOfEntryCarriesItsAttributes) {
    makeDir("sub");
    makeDir(".cache");
    makeFile("plain.txt");
    makeFile(".profile");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(symlink("sub", "linkdir"), 0);
    ASSERT_EQ(symlink("missing", "dangling"), 0);
    // The values are sums of bits: 16 for a directory, 32 for a regular file, 4 for what is
    // neither, 2 for a name with a leading dot, 1 for what cannot be written. So .profile is 32 +
    // 2 = 34, while "." and ".." do not count as hidden. A link takes the kind of what it leads
    // to, hence 16 for linkdir.
    std::map<std::string, int> expected{
        {".", 16},        {"..", 16},  {"sub", 16},     {".cache", 16 + 2},  {"plain.txt", 32},
        {".profile", 34}, {"pipe", 4}, {"linkdir", 16}, {"dangling", 4 + 1},  // nothing there to
                                                                              // write
    };
    EXPECT_EQ(listed("*.*", 63), expected);
}

TEST_F(DirListingTest, AFileThisProcessCannotWriteIsReadOnly) {
    makeFile("locked.txt");
    // The child process below may give up root, and must still be able to list and search the
    // directory as another user.
    ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
    ASSERT_EQ(chmod("locked.txt", 0444), 0);
    // As root every file is writable, so the check runs as an ordinary user.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
            _exit(listed("*.TXT", 63).at("locked.txt") == 33 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DirListingTest, AnEntryIsDeliveredOnlyWhenEveryAttributeLiesWithinTheMask) {
    makeDir("sub");
    makeFile("plain.txt");
    makeFile(".profile");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    using Names = std::map<std::string, int>;
    // 47 is 63 without 16, so directories drop out. 33 is 32 + 1: .profile fails on its bit 2 and
    // the pipe on its 4, though .profile also carries the allowed 32.
    EXPECT_EQ(listed("*.*", 47), (Names{{"plain.txt", 32}, {".profile", 34}, {"pipe", 4}}));
    EXPECT_EQ(listed("*.*", 33), (Names{{"plain.txt", 32}}));
    EXPECT_EQ(listed("*.*", 16), (Names{{".", 16}, {"..", 16}, {"sub", 16}}));
}

TEST_F(DirListingTest, DotEntriesComeFirstEvenAtTheRoot) {
    makeFile("a");
    makeDir("b");
    std::vector<std::string> here = listedInOrder("*.*", 63);
    ASSERT_EQ(here.size(), 4u);
    EXPECT_EQ(here[0], ".");
    EXPECT_EQ(here[1], "..");
    ASSERT_EQ(chdir("/"), 0);
    std::vector<std::string> root = listedInOrder("*.*", 63);
    ASSERT_GE(root.size(), 2u);
    EXPECT_EQ(root[0], ".");
    EXPECT_EQ(root[1], "..");
    // The root directory holds a ".." of its own, which must not be delivered a second time after
    // the leading one.
    EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 1);
}

TEST_F(DirListingTest, TheVisitorEndsTheListing) {
    for (const char* name : {"a", "b", "c"})
        makeFile(name);
    int visits = 0;
    // The third call returns false, as 3 < 3 fails, and ends the listing although five entries are
    // there: the two dot entries and three files.
    ListDirEntries("*.*", 63, [&](const std::string&, int) { return ++visits < 3; });
    EXPECT_EQ(visits, 3);
}

TEST_F(DirListingTest, AMissingDirectoryDeliversNothing) {
    makeDir("gone");
    ASSERT_EQ(chdir("gone"), 0);
    // The process still stands in the removed directory, so the listing has to cope with a working
    // directory that no longer exists; not even the dot entries come.
    ASSERT_EQ(rmdir((scratch + "/gone").c_str()), 0);
    EXPECT_TRUE(listed("*.*", 63).empty());
}

struct PatternCase {
    const char* name;
    const char* pattern;
    bool matches;
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, MatchesLikeTheCommandPrompt) {
    EXPECT_EQ(NameMatchesPattern(GetParam().name, GetParam().pattern), GetParam().matches)
        << GetParam().name << " against " << GetParam().pattern;
}

// "*.*" takes names without a dot as well, while "*." takes only those. Letter case does not
// count, and a pattern has to cover the whole name: "*.TXT" refuses a.txt.bak.
INSTANTIATE_TEST_SUITE_P(
    Names, PatternTest,
    ::testing::Values(
        PatternCase{"report.txt", "*.TXT", true}, PatternCase{"REPORT.TXT", "*.txt", true},
        PatternCase{"a.b.Txt", "*.TXT", true}, PatternCase{"txt", "*.TXT", false},
        PatternCase{"a.txt2", "*.TXT", false}, PatternCase{"a.txt.bak", "*.TXT", false},
        PatternCase{".bashrc", "*.BASHRC", true}, PatternCase{".", "*.*", true},
        PatternCase{"..", "*.*", true}, PatternCase{"README", "*.*", true},
        PatternCase{"README", "*.", true}, PatternCase{"a.txt", "*.", false},
        PatternCase{"log7.csv", "*.C?V", true}, PatternCase{"log7.csv", "LOG*.*", true},
        PatternCase{"blog7.csv", "LOG*.*", false},
        // A name holding a * (Linux allows it) still meets the pattern's * as a wildcard.
        PatternCase{"*`\t", "*.*", true}, PatternCase{"*a*b.txt", "*B.TXT", true},
        PatternCase{"*a", "*B", false}));

struct PathCase {
    const char* path;
    const char* directory;
    const char* name;
};

class SplitPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SplitPathTest, SplitsAtTheLastSlash) {
    // Filled beforehand, so that a case expecting an empty part fails if the part is left
    // untouched.
    std::string directory = "old", name = "old";
    SplitPathName(GetParam().path, directory, name);
    EXPECT_EQ(directory, GetParam().directory);
    EXPECT_EQ(name, GetParam().name);
}

// A file in the root and a bare name both give an empty directory, so the directory part alone
// does not tell them apart.
INSTANTIATE_TEST_SUITE_P(Paths, SplitPathTest,
                         ::testing::Values(PathCase{"/log/a.txt", "/log", "a.txt"},
                                           PathCase{"/a.txt", "", "a.txt"},
                                           PathCase{"a.txt", "", "a.txt"},
                                           PathCase{"/work/logs/", "/work/logs", ""},
                                           PathCase{"", "", ""}));

TEST(JoinPathTest, DoesNotDoubleTheRootSlash) {
    EXPECT_EQ(JoinPath("/work", "logs"), "/work/logs");
    EXPECT_EQ(JoinPath("/", "work"), "/work");
}

TEST_F(DirListingTest, CurrentDirPathFollowsChdir) {
    makeDir("deeper");
    ASSERT_EQ(chdir("deeper"), 0);
    EXPECT_EQ(CurrentDirPath(), scratch + "/deeper");
}

}  // namespace
