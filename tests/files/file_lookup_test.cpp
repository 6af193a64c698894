/*
 * Asks FileExists about entries really made in a scratch directory, which the fixture sets up
 * before the test and removes with its contents after it.
 */
#include "toolkit/files/file_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/scratch_directory.h"

namespace {

class FileLookupTest : public ::testing::Test {
  protected:
    std::filesystem::path dir;
    void SetUp() override { dir = makeScratchDirectory("file_lookup_test_"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void writeFile(const std::string& name) { std::ofstream(dir / name, std::ios::binary) << "x"; }
};

TEST_F(FileLookupTest, FileExistsMatchesTheNameWithoutRegardToCase) {
    writeFile("SerLog.txt");
    writeFile(".hidden");
    // A folder with a file's name: the false answer for it below is not for want of an entry.
    std::filesystem::create_directory(dir / "sub.txt");
    EXPECT_TRUE(FileExists((dir / "serlog.TXT").string()));
    EXPECT_TRUE(FileExists((dir / "SerLog.txt").string()));
    // SerLog.txt fits both patterns, so false here means that wildcards are not expanded.
    EXPECT_FALSE(FileExists((dir / "*.txt").string()));
    EXPECT_FALSE(FileExists((dir / "SerLog.tx?").string()));
    EXPECT_FALSE(FileExists((dir / "sub.txt").string()));
    EXPECT_FALSE(FileExists((dir / ".hidden").string()));
    EXPECT_FALSE(FileExists((dir / "other.txt").string()));
    EXPECT_FALSE(FileExists(""));
}

}  // namespace
