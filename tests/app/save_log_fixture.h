#pragma once
// The log save's tests on every system: the emulated board with every byte value in the
// logger, the files a save leaves beside the log, and the system's own reasons.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The whole file.
std::string readFile(const std::filesystem::path& path);
// The system's own words for an error code, looked up by the test itself
// (save_log_fixture_posix.cpp, save_log_fixture_windows.cpp): a test says which failure it
// expects, and the system how it words it in its language.
std::string systemErrorText(int code);
// The failure to put a new file where a folder is: EISDIR on Linux, ERROR_ACCESS_DENIED on
// Windows.
extern const int FolderInTheWayError;

class SaveLogFixture : public ::testing::Test {
  protected:
    // A serial line carrying every byte value, fed in fast enough to fill the ring at once.
    void openWithEveryByte();
    void TearDown() override;
    // Files a save left behind beside the log.
    std::vector<std::string> partialFiles();

    std::filesystem::path dir;
    std::filesystem::path logPath;
};
