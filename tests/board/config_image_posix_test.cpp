// Saving the configuration image on a disk that fills up: a file-size limit fails the write
// part way, as a full disk does.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/board_open.h"
#include "board/config_image.h"
#include "tests/scratch_directory.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/files/program_directory.h"

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

class ConfigImageFullDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessOpen();
        for (size_t k = 0; k < configImage.size(); ++k)
            configImage[k] = static_cast<uint8_t>(k);
        directory = makeScratchDirectory("rxlog_image_");
        SetProgramDirectory(directory.string());
    }
    void TearDown() override {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handlerBefore);
        SetProgramDirectory(home);
        fs::current_path(started);
        fs::remove_all(directory);
    }
    // Files may grow to bytes and no further; a write past that fails with EFBIG.
    void limitFileSize(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        small.rlim_cur = bytes;
        handlerBefore = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }

    std::string home = ProgramDirectory();
    fs::path started = fs::current_path();
    fs::path directory;
    rlimit before{RLIM_INFINITY, RLIM_INFINITY};
    void (*handlerBefore)(int) = SIG_DFL;
};

TEST_F(ConfigImageFullDiskTest, AWriteThatFailsKeepsThePreviousFileAndSaysWhy) {
    const std::string previous(300, 'p');
    std::ofstream(directory / "board.img", std::ios::binary) << previous;
    limitFileSize(100);
    headlessSetStallLimit(100);
    EXPECT_THROW(SaveConfigImageFile("board.img"), std::runtime_error)
        << "the alert waits for a key";
    EXPECT_EQ(headlessText(24, 2, 40), " board.img not saved: File too large    ");
    EXPECT_EQ(headlessBg(24, 2), 12);
    EXPECT_EQ(fileBytes(directory / "board.img"), previous);
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{"board.img"}) << "nothing left beside";
}

TEST_F(ConfigImageFullDiskTest, ASaveThatFitsGoesThroughUnderTheSameLimit) {
    limitFileSize(256);
    SaveConfigImageFile("board.img");
    EXPECT_EQ(fileBytes(directory / "board.img"),
              std::string(configImage.begin(), configImage.end()));
    EXPECT_EQ(headlessText(24, 1, 80), std::string(80, ' ')) << "nothing is reported";
}

}  // namespace
