// The board file on Linux: what is planted at its name, and a run killed in the middle.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/pciaccess/emulator/board_file_fixture.h"

namespace {

enum class Planted { SymbolicLink, HardLink, OtherAccount };

struct PlantedCase {
    const char* name;
    Planted planted;
    const char* reason;
};

void PrintTo(const PlantedCase& planted, std::ostream* out) {
    *out << planted.name;
}

class PlantedBoardFileTest : public BoardFileTest,
                             public ::testing::WithParamInterface<PlantedCase> {};

// A board file kept elsewhere is planted at the name; the library runs as root.
TEST_P(PlantedBoardFileTest, IsRefusedWithTheReasonAndLeftAlone) {
    ASSERT_EQ(geteuid(), 0u) << "the library runs as root on a real board";
    run("none");
    writeRegister(0x3A, 0x13);
    closeBoard();
    std::string elsewhere = dir.path + "/elsewhere";
    std::filesystem::rename(boardFile(), elsewhere);
    switch (GetParam().planted) {
        case Planted::SymbolicLink:
            std::filesystem::create_symlink(elsewhere, boardFile());
            break;
        case Planted::HardLink:
            std::filesystem::create_hard_link(elsewhere, boardFile());
            break;
        case Planted::OtherAccount:
            std::filesystem::rename(elsewhere, boardFile());
            ASSERT_EQ(chown(boardFile().c_str(), 65534, 65534), 0);
            break;
    }
    std::string image = readWholeFile(boardFile());
    EXPECT_EQ(dll.InitPCIAccess(Vendor, Device, 0), -1);
    EXPECT_TRUE(logSays("InitPCIAccess: the board file " + boardFile() +
                        " is refused: " + GetParam().reason))
        << readWholeFile(log());
    EXPECT_TRUE(readWholeFile(boardFile()) == image);
    EXPECT_EQ(std::filesystem::symlink_status(boardFile()).type(),
              GetParam().planted == Planted::SymbolicLink ? std::filesystem::file_type::symlink
                                                          : std::filesystem::file_type::regular);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedBoardFileTest,
    ::testing::Values(PlantedCase{"symbolicLink", Planted::SymbolicLink, "a symbolic link"},
                      PlantedCase{"hardLink", Planted::HardLink,
                                  "a hard link: the file has another name"},
                      PlantedCase{"otherAccount", Planted::OtherAccount, "another account's file"}),
    [](const auto& param) { return std::string(param.param.name); });

// A run killed while it drives the board, even one killed while it wrote the board file
// (the new file beside it left half written), leaves a board the next run opens.
TEST_F(BoardFileTest, AKilledRunLeavesABoardTheNextRunOpens) {
    run("none");
    writeRegister(0x3A, 0x13);
    closeBoard();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        run("generator");
        for (uint8_t mode = 0;; ++mode)
            writeRegister(0x3A, mode);
    }
    usleep(200000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run was killed mid-access";
    writeWholeFile(boardFile() + ".new", "EMUBOARD half");
    run("none");
    EXPECT_EQ(readRegister(0x3A), 0x13) << "as the last close left it";
    closeBoard();
    run("none");
    EXPECT_EQ(readRegister(0x3A), 0x13);
    closeBoard();
}

}  // namespace
