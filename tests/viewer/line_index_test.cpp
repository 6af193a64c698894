/*
 * Writes each case's bytes to a scratch file, indexes it with indexLines and compares the line
 * starts, the shown lengths and the longest length. The cases cover line ends, trailing blanks,
 * the line limit and lines that cross from one read block to the next.
 */
#include "toolkit/viewer/line_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/scratch_directory.h"

namespace {

// Starts are byte offsets from the front of the file: "first\nsecond line\n" gives starts 0 and 6
// with lengths 5 and 11.
struct IndexCase {
    const char* name;
    std::string content;
    int maxLines;
    std::vector<int64_t> starts;   // of lines 1, 2, ...
    std::vector<int64_t> lengths;  // as shown: no line end, no trailing blanks
};

class LineIndexTest : public ::testing::TestWithParam<IndexCase> {
  protected:
    std::filesystem::path dir;
    void SetUp() override { dir = makeScratchDirectory("line_index_test_"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_P(LineIndexTest, FindsTheLinesAsTheViewerShowsThem) {
    const IndexCase& given = GetParam();
    // The temporary stream closes the file at the end of the statement, so the bytes are on disk
    // before the file is opened for indexing. Binary mode keeps each \r\n as given.
    std::ofstream(dir / "file.txt", std::ios::binary) << given.content;
    FileBytes file;
    ASSERT_TRUE(fileBytesOpen((dir / "file.txt").string(), file));
    const LineIndex index = indexLines(file, given.maxLines);
    // Lines count from 1, so entry 0 is skipped. Both vectors must hold that entry even for an
    // empty file, or begin() + 1 would pass the end.
    EXPECT_EQ(std::vector<int64_t>(index.starts.begin() + 1, index.starts.end()), given.starts);
    EXPECT_EQ(std::vector<int64_t>(index.lengths.begin() + 1, index.lengths.end()), given.lengths);
    int64_t longest = 0;
    for (int64_t length : given.lengths)
        longest = std::max(longest, length);
    EXPECT_EQ(index.longest, longest);
}

// The file is read in blocks of 64 KiB: byte 65535 is the last of the first block.
INSTANTIATE_TEST_SUITE_P(
    Files, LineIndexTest,
    ::testing::Values(
        IndexCase{"Plain", "first\nsecond line\n", 10, {0, 6}, {5, 11}},
        IndexCase{"AsTheFileHoldsThem",
                  "tab\there\r\ntrailing   \r\n    \na\rb\rc\n\x01 end",
                  10,
                  {0, 10, 23, 28, 34},
                  {8, 8, 0, 5, 5}},
        IndexCase{"AReturnNotRightBeforeTheFeedStays", "ab \r \nx \r", 10, {0, 6}, {4, 3}},
        IndexCase{"BlanksAloneWithoutAFeed", "   ", 10, {0}, {0}},
        IndexCase{"Empty", "", 10, {}, {}}, IndexCase{"EmptyLines", "\n\n", 10, {0, 1}, {0, 0}},
        IndexCase{"NoMoreThanAsked", "a\nb\nc\n", 2, {0, 2}, {1, 1}},
        IndexCase{"NoMoreThanAskedWithoutAFeed", "a\nb\nc", 2, {0, 2}, {1, 1}},
        IndexCase{"ReturnAndFeedInTwoBlocks",
                  std::string(65535, 'x') + "\r\ny",
                  10,
                  {0, 65537},
                  {65535, 1}},
        IndexCase{"BlanksOverTwoBlocks", "z" + std::string(70000, ' ') + "\r\n", 10, {0}, {1}},
        IndexCase{"BlanksBeforeAReturnInTheNextBlock",
                  "z" + std::string(65534, ' ') + " \r\n",
                  10,
                  {0},
                  {1}}),
    [](const ::testing::TestParamInfo<IndexCase>& param) { return param.param.name; });

}  // namespace
