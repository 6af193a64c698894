// One emulated board across runs: PCIACCESS_EMU_BOARD names the file that holds it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/pciaccess/emulator/board_file_fixture.h"
#include "tests/pciaccess/test_files.h"
#include "tests/pciaccess/test_platform.h"

namespace {

// The first run changes captured bytes, a register, plain memory and configuration space, and the
// second checks each of them from the file alone, with a silent line.
TEST_F(BoardFileTest, TheNextRunFindsTheBoardAsTheLastOneLeftIt) {
    std::string line = patternBytes(300);
    writeWholeFile(dir.path + "/line", line);
    run(dir.path + "/line");
    writeRegister(0x38, 0x88);  // 921600 baud: 300 bytes in about 3.3 ms
    writeRegister(0x39, 0x00);
    // The 20 ms leave ample room for the 300 bytes to arrive before the count is copied.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writeRegister(0x3A, 0x13);
    EXPECT_EQ(copyAndReadCount(), 300);
    board[0x100] = 0x5A;
    uint8_t command = 0x06;
    dll.ReadWriteConfigSpace(&command, 1, 4, 0);
    closeBoard();

    run("none");
    EXPECT_EQ(readRegister(0x3A), 0x13);
    // Read before any new copy in this run, so it is the low byte of the count copied in the last
    // one: 300 & 0xFF = 44.
    EXPECT_EQ(readRegister(0x38), 300 & 0xFF) << "the read counter";
    EXPECT_EQ(copyAndReadCount(), 300);
    EXPECT_EQ(readOut(), line + std::string(8192 - 300, '\0'));
    EXPECT_EQ(board[0x100], 0x5A);
    // 0x104 was not written, so it still holds the low byte of its pattern word 0xC0DE0104.
    EXPECT_EQ(board[0x104], 0x04) << "the memory pattern";
    EXPECT_EQ(configByte(4), 0x06);
    closeBoard();
}

TEST_F(BoardFileTest, TheGeneratorsTrafficGoesOnBetweenRuns) {
    run("generator");
    writeRegister(0x38, 0x88);  // 92160 bytes a second
    writeRegister(0x39, 0x00);
    writeRegister(0x3B, 0x02);
    closeBoard();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run("generator");
    uint16_t count = copyAndReadCount();
    // The sleep lasts at least 200 ms, and 92160 * 0.2 = 18432 bytes, more than the 8192 that the
    // log holds. The low 15 bits depend on timing, so only the top bit is compared.
    EXPECT_EQ(count & 0x8000, 0x8000) << "at least 18432 bytes arrived while no program ran";
    std::string log = readOut();
    EXPECT_NE(log.find(" RX line "), std::string::npos) << log.substr(0, 128);
    closeBoard();
}

// SetUp has already named a board file, so the setting must be cleared before the first run.
TEST_F(BoardFileTest, WithoutTheSettingEachRunIsABoardOfItsOwn) {
    clearSetting("PCIACCESS_EMU_BOARD");
    run("none");
    writeRegister(0x3A, 0x13);
    closeBoard();
    run("none");
    EXPECT_EQ(readRegister(0x3A), 0x00);
    closeBoard();
}

TEST_F(BoardFileTest, AMissingFileIsABoardAtPowerUp) {
    run("none");
    EXPECT_EQ(readRegister(0x3A), 0x00);
    EXPECT_EQ(copyAndReadCount(), 0);
    EXPECT_EQ(board[0x104], 0x04);
    closeBoard();
    EXPECT_FALSE(readWholeFile(boardFile()).empty()) << "the board is kept at close";
}

struct DamageCase {
    const char* name;
    size_t at;           // where the damage starts
    std::string bytes;   // what goes there; empty: the file ends there
    const char* reason;  // what the log says
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const DamageCase& damage, std::ostream* out) {
    *out << damage.name;
}

class DamagedBoardFileTest : public BoardFileTest,
                             public ::testing::WithParamInterface<DamageCase> {};

// The file comes from a proper run and close, so the damage is the only reason left for a refusal.
// InitPCIAccess is called directly because openAndMap asserts success; open stays false and
// TearDown closes nothing.
TEST_P(DamagedBoardFileTest, IsRefusedWithTheReasonAndLeftAlone) {
    run("none");
    closeBoard();
    std::string image = readWholeFile(boardFile());
    const DamageCase& damage = GetParam();
    // Replacing as many bytes as are put in keeps the file's length, so "otherFormat" and
    // "laterVersion" cannot be refused for their size.
    image = damage.bytes.empty() ? image.substr(0, damage.at)
                                 : image.replace(damage.at, damage.bytes.size(), damage.bytes);
    writeWholeFile(boardFile(), image);
    EXPECT_EQ(dll.InitPCIAccess(Vendor, Device, 0), -1);
    EXPECT_TRUE(
        logSays("InitPCIAccess: the board file " + boardFile() + " is refused: " + damage.reason))
        << readWholeFile(log());
    EXPECT_TRUE(readWholeFile(boardFile()) == image);
}

// The version bytes need the explicit length 4: built from the literal alone, the string would end
// at the first zero and hold one byte. They start at 8, right after the eight letters of EMUBOARD.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedBoardFileTest,
    ::testing::Values(
        DamageCase{"truncated", 5000, "",
                   "not an emulated board's file: 5000 bytes instead of 139581"},
        DamageCase{"otherFormat", 0, "PK\3\4",
                   "not an emulated board's file: it does not begin with EMUBOARD"},
        DamageCase{"laterVersion", 8, std::string("\2\0\0\0", 4),
                   "an emulated board's file of format 2, which this library does not read"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
