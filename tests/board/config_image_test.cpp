/*
 * Checks restoring, saving and loading the configuration image, and copying bytes to and from
 * board memory, with a fake board and a scripted console. The fixture gives the fake's
 * configuration space and the image opposite contents but the same device identifier, so a test
 * has to change the image to get a mismatch. A test then runs a routine and compares the image,
 * the file, the recorded board calls or the text on row 24. expectAlert scripts no key, so the
 * wait ends in an exception with the alert still on the screen.
 */
#include "board/config_image.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "board/board_open.h"
#include "tests/board/board_test_system.h"
#include "tests/board/fake_board.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/files/program_directory.h"

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string imageBytes() {
    return {configImage.begin(), configImage.end()};
}

// The routine stops at an alert on row 24, white on light red, that starts with text (a
// reason follows a text ending in ": "), and waits there for a key.
template <typename Routine>
void expectAlert(Routine routine, const std::string& text) {
    headlessOpen();
    // No key is scripted: the wait runs into this limit and the console throws, which hands
    // control back while the alert still stands.
    headlessSetStallLimit(100);
    EXPECT_THROW(routine(), std::runtime_error) << "the alert waits for a key";
    EXPECT_EQ(headlessText(24, 3, static_cast<int>(text.size())), text);
    if (text.ends_with(": ")) {
        EXPECT_NE(headlessText(24, 3 + static_cast<int>(text.size()), 1), " ") << "a reason";
    }
    EXPECT_EQ(headlessBg(24, 2), LightRed);
}

class ConfigImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessOpen();
        fakeBoardInstall();
        // k and 255 - k are never equal, so a byte that was not copied shows: byte 10 is 10 on the
        // board and 245 in the image.
        for (int k = 0; k < 256; ++k) {
            fakeBoard.config[static_cast<size_t>(k)] = static_cast<uint8_t>(k);
            configImage[static_cast<size_t>(k)] = static_cast<uint8_t>(255 - k);
        }
        // The board reports device 5680h; the image was taken from the same device.
        fakeBoard.config[2] = configImage[2] = 0x80;
        // Low byte first: 80h at offset 2 and 56h at offset 3 make 5680h.
        fakeBoard.config[3] = configImage[3] = 0x56;
        // Process number and test name keep tests that run side by side out of each other's files.
        directory = fs::temp_directory_path() /
                    ("config_image_test_" + std::to_string(getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(directory);
    }
    void TearDown() override {
        fs::current_path(started);  // the routines make the tool's directory current
        fs::remove_all(directory);
    }

    fs::path started = fs::current_path();
    fs::path directory;
};

TEST_F(ConfigImageTest, SameDeviceGetsTheWholeImageInOneWrite) {
    // A copy, so the check also fails if the restore itself changes the image.
    const auto image = configImage;
    RestoreConfigImage();
    ASSERT_EQ(fakeBoard.calls.size(), 2u);
    const FakeCall& idRead = fakeBoard.calls[0];
    EXPECT_EQ(idRead.entry, 'C');
    EXPECT_EQ(idRead.offset, 2);
    EXPECT_EQ(idRead.length, 2);
    EXPECT_EQ(idRead.direction, -1);
    const FakeCall& write = fakeBoard.calls[1];
    EXPECT_EQ(write.entry, 'C');
    EXPECT_EQ(write.offset, 0);
    EXPECT_EQ(write.length, 256);
    EXPECT_EQ(write.direction, 0);
    EXPECT_EQ(fakeBoard.config, image);
    EXPECT_EQ(headlessText(24, 1, 80), std::string(80, ' '));
}

// The library's reason shows in the alert, as under a failed start-up; the maker's library
// gives none, and then nothing shows.
TEST_F(ConfigImageTest, AWriteTheLibraryRefusesShowsItsReason) {
    // The identifier read still succeeds, so the routine gets as far as the write.
    fakeBoard.configWriteRefused = true;
    fakeBoard.reason = "wrote nothing at offset 0h: beyond byte 64 only root may write";
    expectAlert([] { RestoreConfigImage(); }, fakeBoard.reason);
    fakeBoard.reason.clear();
    headlessOpen();
    RestoreConfigImage();
    EXPECT_EQ(headlessText(24, 1, 80), std::string(80, ' '));
}

TEST_F(ConfigImageTest, OtherDeviceAlertsAndWritesNothing) {
    // Only the high byte differs, 5780h against 5680h; the next test changes the low byte, so both
    // bytes are seen to count.
    configImage[3] = 0x57;
    const auto before = fakeBoard.config;
    // The console's clock reaches 1000 ms only if the routine waits for this key.
    headlessType("x", 1000);
    RestoreConfigImage();
    ASSERT_EQ(fakeBoard.calls.size(), 1u) << "only the identifier is read";
    EXPECT_EQ(fakeBoard.calls[0].direction, -1);
    EXPECT_EQ(fakeBoard.config, before);
    EXPECT_GE(headlessNow(), 1000) << "the alert waits for a key";
    EXPECT_EQ(headlessText(24, 1, 79), std::string(79, ' ')) << "the alert is taken away";
}

TEST_F(ConfigImageTest, MismatchAlertIsWhiteOnLightRedOnRow24) {
    configImage[2] = 0x81;
    headlessSetStallLimit(500);
    // No key comes, so the alert is still up when the script ends.
    EXPECT_THROW(RestoreConfigImage(), std::runtime_error);
    EXPECT_EQ(headlessText(24, 2, 24), " Device does not match  ");
    EXPECT_EQ(headlessFg(24, 3), White);
    EXPECT_EQ(headlessBg(24, 3), LightRed);
    EXPECT_EQ(headlessBg(24, 79), LightRed);
}

TEST_F(ConfigImageTest, SaveWritesExactlyTheImage) {
    const fs::path file = directory / "board.img";
    SaveConfigImageFile(file.string());
    EXPECT_EQ(fileBytes(file), imageBytes());
}

TEST_F(ConfigImageTest, SaveOverALongerFileKeepsItsTail) {
    const fs::path file = directory / "long.img";
    const std::string old(1000, 'z');
    writeFile(file, old);
    SaveConfigImageFile(file.string());
    // The save overwrites in place without truncating: 256 image bytes, then the remaining 744 of
    // the 1000 old ones.
    EXPECT_EQ(fileBytes(file), imageBytes() + old.substr(256));
}

TEST_F(ConfigImageTest, RelativeNamesResolveInTheToolsDirectory) {
    const std::string previous = ProgramDirectory();
    const fs::path toolDirectory = directory / "tool";
    fs::create_directories(toolDirectory);
    SetProgramDirectory(toolDirectory.string());
    // The current directory is not the tool's here: a name resolved against it would put board.img
    // in this one, which the check below rules out.
    fs::current_path(directory);
    writeFile(toolDirectory / "fresh.img", std::string(256, 'f'));
    SaveConfigImageFile("board.img");
    LoadConfigImageFile("fresh.img");
    SetProgramDirectory(previous);
    EXPECT_EQ(fileBytes(toolDirectory / "board.img").size(), 256u);
    EXPECT_EQ(imageBytes(), std::string(256, 'f'));
    EXPECT_FALSE(fs::exists(directory / "board.img"));
    EXPECT_EQ(fs::current_path(), toolDirectory);
}

TEST_F(ConfigImageTest, LoadOfAShortFilePadsWithZeros) {
    const fs::path file = directory / "short.img";
    std::string bytes;
    for (int k = 0; k < 100; ++k)
        bytes += static_cast<char>(k + 1);
    writeFile(file, bytes);
    expectAlert([&] { LoadConfigImageFile(file.string()); },
                "short.img holds 100 bytes; the image's other 156 are zeros");
    // The exception left the routine in its alert, so the zeros must be in the image before the
    // alert waits.
    EXPECT_EQ(imageBytes(), bytes + std::string(156, '\0'));
}

// Whoever writes such an image back with W should know that most of it is zeros.
TEST_F(ConfigImageTest, LoadOfAnEmptyFileSaysTheWholeImageIsZeros) {
    const fs::path file = directory / "empty.img";
    writeFile(file, "");
    expectAlert([&] { LoadConfigImageFile(file.string()); },
                "empty.img holds 0 bytes; the image's other 256 are zeros");
    EXPECT_EQ(imageBytes(), std::string(256, '\0'));
}

TEST_F(ConfigImageTest, AShortLoadCountsOneByteAsOne) {
    writeFile(directory / "one.img", "\x72");
    expectAlert([&] { LoadConfigImageFile((directory / "one.img").string()); },
                "one.img holds 1 byte; the image's other 255 are zeros");
    writeFile(directory / "most.img", std::string(255, 'm'));
    expectAlert([&] { LoadConfigImageFile((directory / "most.img").string()); },
                "most.img holds 255 bytes; the image's other 1 is a zero");
    EXPECT_EQ(imageBytes(), std::string(255, 'm') + std::string(1, '\0'));
}

TEST_F(ConfigImageTest, LoadReadsTheFirst256BytesOfALongerFile) {
    const fs::path file = directory / "long.img";
    std::string bytes;
    // Seven is odd, so the first 256 values, taken modulo 256, are all different and a shifted or
    // repeated byte shows.
    for (int k = 0; k < 300; ++k)
        bytes += static_cast<char>(k * 7);
    writeFile(file, bytes);
    LoadConfigImageFile(file.string());
    EXPECT_EQ(imageBytes(), bytes.substr(0, 256));
    EXPECT_EQ(fileBytes(file), bytes) << "loading leaves the file as it was";
}

// A file the user may read but not write loads all the same, and stays as it was. Root may
// write any file, so there the load runs as an ordinary user.
TEST_F(ConfigImageTest, LoadOfAReadOnlyFileReadsIt) {
    const fs::path file = directory / "read_only.img";
    std::string bytes;
    for (int k = 0; k < 256; ++k)
        bytes += static_cast<char>(k ^ 0x5A);
    writeFile(file, bytes);
    // Read permission for others too, since the ordinary user in the child process need not own
    // the file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The load runs in a child process, so giving up root does not reach the other tests. The
    // image loaded there is lost to the parent, so the child compares it and reports by exit
    // status: 0 for equal, 1 for different, 2 if it could not change user.
    EXPECT_EXIT(
        {
            if (!actAsAnOrdinaryUser()) std::_Exit(2);
            LoadConfigImageFile(file.string());
            const bool loaded = std::memcmp(configImage.data(), bytes.data(), 256) == 0;
            std::_Exit(loaded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(fileBytes(file), bytes);
    // Windows removes no read-only file: writable again for the clean-up.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

// A name removed since it was chosen loads nothing: the image stays as it was, ready to be
// written back with W, and no file is made.
TEST_F(ConfigImageTest, LoadOfAMissingNameSaysSoAndKeepsTheImage) {
    const fs::path file = directory / "missing.img";
    const auto image = configImage;
    expectAlert([&] { LoadConfigImageFile(file.string()); }, "missing.img not loaded: ");
    EXPECT_EQ(configImage, image);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ConfigImageTest, SaveThenLoadGivesTheImageBack) {
    const fs::path file = directory / "round.img";
    const auto image = configImage;
    SaveConfigImageFile(file.string());
    // Without this the image would still hold the saved bytes, and the comparison would pass even
    // if nothing were loaded.
    configImage.fill(0xEE);
    LoadConfigImageFile(file.string());
    EXPECT_EQ(configImage, image);
}

TEST_F(ConfigImageTest, AFileThatCannotBeOpenedIsReportedOnRow24) {
    // A directory exists under its name yet cannot be opened as a file, which reaches the failure
    // without depending on permissions.
    const fs::path notAFile = directory / "a_directory";
    fs::create_directories(notAFile);
    const auto image = configImage;
    expectAlert([&] { LoadConfigImageFile(notAFile.string()); }, "a_directory not loaded: ");
    EXPECT_EQ(configImage, image);
    expectAlert([&] { SaveConfigImageFile(notAFile.string()); }, "a_directory not saved: ");
    EXPECT_TRUE(fs::is_directory(notAFile));
    expectAlert([&] { SaveConfigImageFile((directory / "no_such_dir" / "x.img").string()); },
                "x.img not saved: ");
    EXPECT_FALSE(fs::exists(directory / "no_such_dir"));
}

TEST_F(ConfigImageTest, BoardByteCopiesGoThroughBoardMemoryInOrder) {
    // Offset 16 holds 50h, the letter P, so eight bytes from there read PQRSTUVW.
    for (size_t i = 0; i < 64; ++i)
        fakeBoard.memory[i] = static_cast<uint8_t>(0x40 + i);
    uint8_t read[8] = {};
    ReadBoardBytes(16, 8, read);
    EXPECT_EQ(std::string(read, read + 8), "PQRSTUVW");
    const uint8_t source[3] = {1, 2, 3};
    WriteBoardBytes(32, 3, source);
    // The neighbours of the three written bytes, 31 and 35, keep 40h + 1Fh and 40h + 23h.
    EXPECT_EQ(fakeBoard.memory[31], 0x5F);
    EXPECT_EQ(fakeBoard.memory[32], 1);
    EXPECT_EQ(fakeBoard.memory[34], 3);
    EXPECT_EQ(fakeBoard.memory[35], 0x63);
    EXPECT_TRUE(fakeBoard.calls.empty())
        << "board memory is reached directly, not through the library";
}

TEST_F(ConfigImageTest, BoardByteCopiesOfNothingTouchNothing) {
    const auto memory = fakeBoard.memory;
    uint8_t destination[4] = {9, 9, 9, 9};
    const uint8_t source[4] = {1, 1, 1, 1};
    ReadBoardBytes(0, 0, destination);
    // A negative count has to count as nothing; taken as an unsigned length it would be huge.
    WriteBoardBytes(16, -1, source);
    WriteBoardBytes(16, 0, source);
    EXPECT_EQ(destination[0], 9);
    EXPECT_EQ(fakeBoard.memory, memory);
}

}  // namespace
