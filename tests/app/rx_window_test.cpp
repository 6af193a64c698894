/*
 * Checks the exact byte stores and reads that the functions of app/rx_window.h make on an emulated
 * board. Board tests call a function and compare the access list it leaves with the expected one,
 * so an extra or reordered access fails as surely as a wrong value. In the lists, a store to 1B351
 * selects a register and the accesses to 1B350 that follow carry its data. BaudDivisor and
 * CountText are checked by return value alone, without opening the board.
 */
#include "app/rx_window.h"

#include <gtest/gtest.h>

#include "tests/board/emulated_board.h"

namespace {

using Accesses = std::vector<std::string>;

class RxWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        emulatedBoardOpen();
        // The call hands over the accesses recorded so far and clears them, so the lists in the
        // tests start at the function under test.
        emulatedBoardAccesses();  // the start-up set-up stores
    }
    void TearDown() override { emulatedBoardClose(); }
};

struct TextCase {
    const char* text;
    Accesses accesses;
};

// GoogleTest wants parameter names unique in a suite and made of letters, digits and underscores.
// "-9600" becomes "_9600", so two texts that differ only in punctuation would collide.
std::string caseName(const char* text) {
    std::string name;
    for (const char* p = text; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name.empty() ? "empty" : name;
}

class BaudRateTest : public RxWindowTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(BaudRateTest, WritesTheDivisorLowByteFirst) {
    SetBaudRate(GetParam().text);
    EXPECT_EQ(emulatedBoardAccesses(), GetParam().accesses);
}

// Register 38 takes the low byte and 39 the high byte. For 9600, 125000000 / 9600 rounds to 13021,
// which is 32DD, so DD is stored before 32.
Accesses divisorStores(const char* low, const char* high) {
    return {"W 1B351 38", std::string("W 1B350 ") + low, "W 1B351 39",
            std::string("W 1B350 ") + high};
}

// Only the low 16 bits of the divisor reach the board: 1200 gives 104167, or 196E7, and stores E7
// and 96, while -9600 gives -13021, whose low word is CD23. A text without a number still stores
// zeros.
INSTANTIATE_TEST_SUITE_P(Texts, BaudRateTest,
                         ::testing::Values(TextCase{"9600", divisorStores("DD", "32")},
                                           TextCase{"115200", divisorStores("3D", "04")},
                                           TextCase{"", divisorStores("00", "00")},
                                           TextCase{"0", divisorStores("00", "00")},
                                           TextCase{"abc", divisorStores("00", "00")},
                                           TextCase{"-9600", divisorStores("23", "CD")},
                                           TextCase{"&H2580", divisorStores("DD", "32")},
                                           TextCase{"9600 baud", divisorStores("DD", "32")},
                                           TextCase{"1200", divisorStores("E7", "96")}),
                         [](const auto& param) { return caseName(param.param.text); });

class ModeTextTest : public RxWindowTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ModeTextTest, SelectsTheModeRegisterThenWritesTheLowByte) {
    SetMode(GetParam().text);
    EXPECT_EQ(emulatedBoardAccesses(), GetParam().accesses);
}

Accesses modeStore(const char* value) {
    return {"W 1B351 3A", std::string("W 1B350 ") + value};
}

// Hexadecimal digits count up to the first other character, so "12G" gives 12, and only the low
// byte is stored, so "123" gives 23. An empty text makes no access, not even the select.
INSTANTIATE_TEST_SUITE_P(
    Texts, ModeTextTest,
    ::testing::Values(TextCase{"3", modeStore("03")}, TextCase{"1F", modeStore("1F")},
                      TextCase{"123", modeStore("23")}, TextCase{"G", modeStore("00")},
                      TextCase{"12G", modeStore("12")}, TextCase{"80000000", modeStore("00")},
                      TextCase{"7FFFFFFF", modeStore("FF")}, TextCase{"", {}}),
    [](const auto& param) { return caseName(param.param.text); });

struct DivisorCase {
    const char* text;
    int32_t divisor;
};

class BaudDivisorTest : public ::testing::TestWithParam<DivisorCase> {};

TEST_P(BaudDivisorTest, RoundsTheQuotientToTheNearestInteger) {
    EXPECT_EQ(BaudDivisor(GetParam().text), GetParam().divisor);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, BaudDivisorTest,
    ::testing::Values(DivisorCase{"9600", 13021}, DivisorCase{"115200", 1085},
                      DivisorCase{"57600", 2170}, DivisorCase{"921600", 136},
                      DivisorCase{"1200", 104167}, DivisorCase{"-9600", -13021},
                      DivisorCase{"", OutOfRange32}, DivisorCase{"0.01", OutOfRange32},
                      DivisorCase{"1E-30", OutOfRange32}, DivisorCase{"  1.25E6", 100},
                      DivisorCase{"250000000", 1}, DivisorCase{"300000000", 0}),
    [](const auto& param) { return caseName(param.param.text); });

// The transfer bit is 10 hexadecimal: mode 05 goes out as 15, command 01 follows in register 3B,
// and then 05 is put back. The mode comes from the caller; the function does not read it from the
// board.
TEST_F(RxWindowTest, CopyWriteToReadRaisesTheTransferBitAroundTheCommand) {
    CopyWriteToRead(0x05);
    EXPECT_EQ(emulatedBoardAccesses(), (Accesses{"W 1B351 3A", "W 1B350 15", "W 1B351 3B",
                                                 "W 1B350 01", "W 1B351 3A", "W 1B350 05"}));
}

TEST_F(RxWindowTest, ResetWriteCounterIssuesTheCommand) {
    ResetWriteCounter();
    EXPECT_EQ(emulatedBoardAccesses(), (Accesses{"W 1B351 3B", "W 1B350 02"}));
}

TEST_F(RxWindowTest, ReadsTheCounterWordAndTheModeByte) {
    SetMode("13");
    emulatedBoardAccesses();
    EXPECT_EQ(ReadMode(), 0x13);
    EXPECT_EQ(ReadCountWord(), 0);
    EXPECT_EQ(emulatedBoardAccesses(), (Accesses{"W 1B351 3A", "R 1B350 13", "W 1B351 38",
                                                 "R 1B350 00", "W 1B351 39", "R 1B350 00"}));
}

// BeginReadOut ends by selecting 3B, so each ReadLogByte is a single read of 1B350. Selecting
// another register in between would make the next read come from that one. The transfer bit stays
// raised until EndReadOut writes the plain mode.
TEST_F(RxWindowTest, ReadOutKeepsTheLogRegisterSelected) {
    EXPECT_EQ(BeginReadOut(0x02), 0);
    ReadLogByte();
    ReadLogByte();
    EndReadOut(0x02);
    EXPECT_EQ(emulatedBoardAccesses(),
              (Accesses{"W 1B351 3A", "W 1B350 12", "W 1B351 3B", "W 1B350 01", "W 1B351 38",
                        "R 1B350 00", "W 1B351 39", "R 1B350 00", "W 1B351 3B", "R 1B350 00",
                        "R 1B350 00", "W 1B351 3A", "W 1B350 02"}));
}

struct CountCase {
    uint16_t word;
    const char* text;
};

class CountTextTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountTextTest, ShowsTheFlagAndTheCount) {
    EXPECT_EQ(CountText(GetParam().word), GetParam().text);
}

// Bit 15 is the flag and the lower 15 bits are the count, padded to five digits: 0x0123 is 291 and
// shows as "0/00291".
INSTANTIATE_TEST_SUITE_P(Words, CountTextTest,
                         ::testing::Values(CountCase{0x8005, "1/00005"}, CountCase{0, "0/00000"},
                                           CountCase{0xFFFF, "1/32767"},
                                           CountCase{0x7FFF, "0/32767"},
                                           CountCase{0x0123, "0/00291"},
                                           CountCase{0x8000, "1/00000"}));

}  // namespace
