// Saving the configuration image on a disk that fills up: a file-size limit fails the write
// part way, as a full disk does. And what a folder that others may write can hold at the
// image's name: a symbolic link, a dangling one, a FIFO.
#include <sys/resource.h>
#include <sys/stat.h>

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
#include "toolkit/console/console_colours.h"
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
    EXPECT_EQ(headlessBg(24, 2), LightRed);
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

// The same scratch tool directory, for what a folder others may write can hold at the name.
using ConfigImagePlantedTest = ConfigImageFullDiskTest;

std::string imageText() {
    return {configImage.begin(), configImage.end()};
}

// The call stops at an alert on row 24 that says text, waiting for a key.
template <typename Call>
void expectAlert(Call call, const std::string& text) {
    headlessOpen();
    headlessSetStallLimit(100);
    EXPECT_THROW(call(), std::runtime_error) << "the alert waits for a key";
    EXPECT_EQ(headlessText(24, 3, static_cast<int>(text.size()) + 1), text + " ");
}

// The link is replaced by the image alone: the file it leads to is neither read (its bytes
// after the first 256 would land in a file everyone may read) nor written.
TEST_F(ConfigImagePlantedTest, ALinkAtTheNameIsReplacedAndNeverReadThrough) {
    const std::string secret(300, 's');
    std::ofstream(directory / "secret", std::ios::binary) << secret;
    fs::permissions(directory / "secret", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(directory / "secret", directory / "board.img");
    SaveConfigImageFile("board.img");
    EXPECT_FALSE(fs::is_symlink(directory / "board.img"));
    EXPECT_EQ(fileBytes(directory / "board.img"), imageText());
    EXPECT_EQ(fileBytes(directory / "secret"), secret);
    EXPECT_EQ(fs::status(directory / "secret").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ConfigImagePlantedTest, ADanglingLinkMakesNoFileWhereItLeads) {
    fs::create_symlink(directory / "made_through.img", directory / "board.img");
    expectAlert([] { LoadConfigImageFile("board.img"); },
                "board.img not loaded: No such file or directory");
    EXPECT_FALSE(fs::exists(directory / "made_through.img"));
    SaveConfigImageFile("board.img");
    EXPECT_FALSE(fs::exists(directory / "made_through.img"));
    EXPECT_FALSE(fs::is_symlink(directory / "board.img"));
    EXPECT_EQ(fileBytes(directory / "board.img"), imageText());
}

// A FIFO with nobody at its other end would hold the tool, and the board's lock, for good.
TEST_F(ConfigImagePlantedTest, AFifoIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((directory / "hang.img").c_str(), 0666), 0);
    const auto image = configImage;
    expectAlert([] { LoadConfigImageFile("hang.img"); }, "hang.img not loaded: Not a regular file");
    EXPECT_EQ(configImage, image);
    expectAlert([] { SaveConfigImageFile("hang.img"); }, "hang.img not saved: Not a regular file");
    EXPECT_TRUE(fs::is_fifo(directory / "hang.img"));
}

}  // namespace
