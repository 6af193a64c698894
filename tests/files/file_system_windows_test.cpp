// The names the Windows back end hands the system's file calls: past the classic path limit
// (MAX_PATH) a name goes as "\\?\" and its full path, which the system takes up to the file
// system's own limit even where long paths are not turned on ("Maximum Path Length
// Limitation" in Microsoft's documentation). Wine has no such limit, so the names themselves
// are checked here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "toolkit/files/file_system.h"

namespace {

const std::string Long(150, 'a');
const std::string Longer(150, 'b');

struct NameCase {
    const char* name;
    std::string given;
    std::wstring expected;
};

class SystemFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SystemFileNameTest, GoesPastTheLimitOnlyWhenItMust) {
    EXPECT_EQ(SystemFileName(GetParam().given), GetParam().expected);
}

std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

INSTANTIATE_TEST_SUITE_P(
    Names, SystemFileNameTest,
    ::testing::Values(
        NameCase{"fitsAsTyped", "C:\\logs\\run.log", L"C:\\logs\\run.log"},
        NameCase{"long", "C:\\" + Long + "\\" + Longer + "\\run.log",
                 wide("\\\\?\\C:\\" + Long + "\\" + Longer + "\\run.log")},
        // "\\?\" takes a path as it is: what "..", "." and "/" mean is worked out first.
        NameCase{"longTidied", "C:\\" + Long + "\\..\\" + Longer + "/./" + Long + "\\run.log",
                 wide("\\\\?\\C:\\" + Longer + "\\" + Long + "\\run.log")},
        NameCase{"network", "\\\\bench\\logs\\" + Long + "\\" + Longer + "\\run.log",
                 wide("\\\\?\\UNC\\bench\\logs\\" + Long + "\\" + Longer + "\\run.log")},
        NameCase{"alreadyLong", "\\\\?\\C:\\" + Long + "\\" + Longer + "\\run.log",
                 wide("\\\\?\\C:\\" + Long + "\\" + Longer + "\\run.log")}),
    [](const auto& param) { return std::string(param.param.name); });

// A short name in a deep folder: the temporary file beside a log that fits may not.
TEST(SystemFileNameRelativeTest, AShortNameTakesItsFolderIntoAccount) {
    EXPECT_EQ(SystemFileName("run.log"), L"run.log");
    std::wstring relative = wide(Long + "\\" + Longer + "\\run.log");
    EXPECT_EQ(SystemFileName(Long + "\\" + Longer + "\\run.log"),
              L"\\\\?\\" + std::filesystem::current_path().wstring() + L"\\" + relative);
}

}  // namespace
