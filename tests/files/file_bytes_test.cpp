#include "toolkit/files/file_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scratch_directory.h"

namespace {

class FileBytesTest : public ::testing::Test {
  protected:
    std::filesystem::path dir;
    void SetUp() override { dir = makeScratchDirectory("file_bytes_test_"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string writeFile(const std::string& content) {
        std::ofstream(dir / "file.bin", std::ios::binary) << content;
        return (dir / "file.bin").string();
    }
};

TEST_F(FileBytesTest, ReadsAnyStretchUpToTheEnd) {
    FileBytes file;
    ASSERT_TRUE(fileBytesOpen(writeFile(std::string("ab\0\r\n\xff", 6) + "xyz"), file));
    EXPECT_EQ(file.size, 9);
    EXPECT_EQ(fileBytesRead(file, 0, 4), std::string("ab\0\r", 4));
    EXPECT_EQ(fileBytesRead(file, 4, 100), "\n\xffxyz");
    EXPECT_EQ(fileBytesRead(file, 9, 16), "");
    EXPECT_EQ(fileBytesRead(file, 2, 2), std::string("\0\r", 2));
    EXPECT_EQ(fileBytesRead(file, -1, 4), "");
}

TEST_F(FileBytesTest, AFileThatIsNotThereDoesNotOpen) {
    FileBytes file;
    EXPECT_FALSE(fileBytesOpen((dir / "absent").string(), file));
}

// The search reads in blocks of 64 KiB: occurrences before, across and after the
// boundaries of the blocks are all found, each once, in order.
TEST_F(FileBytesTest, FindsEveryOccurrenceAcrossTheBlocksItReads) {
    std::string content(300000, 'x');
    const std::vector<int64_t> places = {0, 65534, 131071, 196606, 299997};
    for (int64_t at : places)
        content.replace(static_cast<size_t>(at), 3, "\r\n!");
    FileBytes file;
    ASSERT_TRUE(fileBytesOpen(writeFile(content), file));
    std::vector<int64_t> found;
    for (int64_t at = fileBytesFind(file, "\r\n!", 0); at >= 0;
         at = fileBytesFind(file, "\r\n!", at + 1))
        found.push_back(at);
    EXPECT_EQ(found, places);
    // Longer than a block: the first run of 70000 x comes after the one at 196606.
    EXPECT_EQ(fileBytesFind(file, std::string(70000, 'x'), 1), 196609);
    EXPECT_EQ(fileBytesFind(file, "\r\n!", 299998), -1);
    // An end given: only an occurrence that ends by it counts.
    EXPECT_EQ(fileBytesFind(file, "\r\n!", 1, 65536), -1);
    EXPECT_EQ(fileBytesFind(file, "\r\n!", 1, 65537), 65534);
    EXPECT_EQ(fileBytesFind(file, "", 0), -1);
    EXPECT_EQ(fileBytesFind(file, "y", 0), -1);
}

}  // namespace
