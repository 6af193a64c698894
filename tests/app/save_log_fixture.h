#pragma once
// The log save's tests on every system: the emulated board with every byte value in the
// logger, the files a save leaves beside the log, and the system's own reasons.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The whole file.
std::string readFile(const std::filesystem::path& path);
// The system's own reason for putting a new file in dir in place of what is at target (a
// folder: "Is a directory" on Linux, "Access denied." on Windows; a file another program
// holds).
std::string reasonForReplacing(const std::filesystem::path& dir,
                               const std::filesystem::path& target);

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
