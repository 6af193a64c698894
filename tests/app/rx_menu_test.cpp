/*
 * Tests the receive menu on a headless console, first its drawing alone and then whole passes on
 * an emulated board. A pass reads the counter and the mode from the board, draws them and acts on
 * one key, returning false when the user quits. Registers are reached by writing an index to 1B351
 * and then using 1B350, so the recorded accesses show exactly what a key did. The baud text is a
 * global that outlives a pass.
 */
#include "app/rx_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/board/emulated_board.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"

namespace {

using Accesses = std::vector<std::string>;

// The eleven rows from the top of the screen. The labels of the three value rows are 28 characters
// long, so their values start in column 29.
std::vector<std::string> menuRows(const std::string& baud, const std::string& mode,
                                  const std::string& count) {
    return {"Q5V Rx Logging Menu",
            "--------------------",
            "",
            " <B> Select Baud Rate.....: " + baud,
            " <M> Mode Register........: " + mode,
            " <R> WrCnt -> RdCnt.......: " + count,
            "",
            " <Z> Reset Write Counter",
            " <S> Save Log",
            " <V> View Log",
            ""};
}

// Text must not exceed 80 characters, since the unsigned subtraction would wrap.
std::string padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

void expectMenu(const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(headlessRow(static_cast<int>(i) + 1), padded(rows[i])) << "row " << i + 1;
    // The cursor is left where the baud and mode prompts appear.
    EXPECT_EQ(headlessCursorRow(), 22);
    EXPECT_EQ(headlessCursorCol(), 1);
}

TEST(RxMenuRows, ShowTheFlaggedCounterAndTheModeInHexadecimal) {
    headlessOpen();
    baudText = "???";
    // The counter's top bit is shown before the slash: 0x8005 becomes 1/00005. The mode is
    // hexadecimal without a leading zero.
    DrawRxMenu(0x8005, 0x13);
    expectMenu(menuRows("???", "13", "1/00005"));
    // Drawing the shorter "0" over "13" also checks that the old second digit is wiped, as whole
    // rows are compared.
    DrawRxMenu(0, 0);
    expectMenu(menuRows("???", "0", "0/00000"));
}

TEST(RxMenuRows, DrawInTheCurrentColours) {
    headlessOpen();
    consoleColor(LightGrey, Black);
    DrawRxMenu(0, 0xFF);
    EXPECT_EQ(headlessText(5, 29, 2), "FF");
    EXPECT_EQ(headlessFg(1, 1), LightGrey);
    EXPECT_EQ(headlessBg(1, 1), Black);
}

class RxMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        emulatedBoardOpen();
        // The text is global and would otherwise carry over from an earlier test.
        baudText = "???";
        // Fetching the list also empties it, which drops the accesses made while opening the
        // board.
        emulatedBoardAccesses();
    }
    void TearDown() override { emulatedBoardClose(); }

    // One pass with the given keys typed; returns the board accesses after the pass's reads.
    Accesses pass(const std::string& typed, bool expectContinue = true) {
        headlessType(typed);
        EXPECT_EQ(RxMenuPass(), expectContinue);
        Accesses accesses = emulatedBoardAccesses();
        // The first six accesses are the same in each pass, so they are cut off and only those
        // caused by the key remain. The pass must have made at least six.
        return Accesses(accesses.begin() + 6, accesses.end());  // the counter and mode reads
    }
};

TEST_F(RxMenuTest, EachPassReadsTheCounterThenTheMode) {
    headlessType("x");
    RxMenuPass();
    // The counter is read in two halves, from 38 and 39, and the mode from 3A: three index writes,
    // each followed by a read.
    EXPECT_EQ(emulatedBoardAccesses(), (Accesses{"W 1B351 38", "R 1B350 00", "W 1B351 39",
                                                 "R 1B350 00", "W 1B351 3A", "R 1B350 00"}));
}

TEST_F(RxMenuTest, BaudKeyPromptsOnRow22AndKeepsTheText) {
    // The divisor for 9600 is split over two registers, DD into 38 and 32 into 39.
    EXPECT_EQ(pass("b9600\r"), (Accesses{"W 1B351 38", "W 1B350 DD", "W 1B351 39", "W 1B350 32"}));
    EXPECT_EQ(headlessText(22, 1, 22), "Select Baud Rate? 9600");
    EXPECT_EQ(baudText, "9600");
    headlessType("x");
    RxMenuPass();
    EXPECT_EQ(headlessText(4, 1, 32), " <B> Select Baud Rate.....: 9600");
}

// A long entry is cut at the screen's edge on the menu; the rows below stay where they are,
// and the text kept is the whole entry.
TEST_F(RxMenuTest, ALongBaudEntryStaysOnItsRow) {
    // 121 characters starting in column 29 run well past column 80. The final x lies beyond the
    // edge, so it would turn up on a lower row if the text wrapped.
    const std::string typed = "9600" + std::string(116, ' ') + "x";
    pass("b" + typed + "\r");
    EXPECT_EQ(baudText, typed);
    headlessType("x");
    RxMenuPass();
    EXPECT_EQ(headlessRow(4), padded(" <B> Select Baud Rate.....: 9600"));
    EXPECT_EQ(headlessText(5, 1, 28), " <M> Mode Register........: ");
    EXPECT_EQ(headlessText(6, 1, 28), " <R> WrCnt -> RdCnt.......: ");
    EXPECT_EQ(headlessRow(7), padded(""));
    EXPECT_EQ(headlessText(8, 1, 25), " <Z> Reset Write Counter ");
}

TEST_F(RxMenuTest, EmptyBaudEntryIsKeptAndStillWritesADivisor) {
    // An empty entry is not a cancel here: it replaces the text and writes zero to both divisor
    // registers. An empty mode entry, by contrast, writes nothing.
    EXPECT_EQ(pass("B\r"), (Accesses{"W 1B351 38", "W 1B350 00", "W 1B351 39", "W 1B350 00"}));
    EXPECT_EQ(baudText, "");
    headlessType("x");
    RxMenuPass();
    EXPECT_EQ(headlessRow(4), padded(" <B> Select Baud Rate.....: "));
}

TEST_F(RxMenuTest, ModeKeyShowsItsPromptAndWritesTheValue) {
    EXPECT_EQ(pass("m1F\r"), (Accesses{"W 1B351 3A", "W 1B350 1F"}));
    EXPECT_EQ(headlessText(22, 1, 66),
              "Mode Register (hexa 0=Kq 1=TB20K 2=K38 3=TB20S 4=WRD 5=PC461)? 1F ");
    EXPECT_EQ(baudText, "???");
    headlessType("x");
    RxMenuPass();
    // The mode shown is read back from the board in the new pass, so this confirms that the write
    // arrived.
    EXPECT_EQ(headlessText(5, 29, 3), "1F ");
}

TEST_F(RxMenuTest, EmptyModeEntryTouchesNothing) {
    EXPECT_EQ(pass("M\r"), Accesses{});
}

TEST_F(RxMenuTest, CopyKeyUsesTheModeReadInThePass) {
    pass("M5\r");
    // The pass reads back the 05 just set, writes it with 10h added, writes 01 to register 3B, and
    // then restores 05.
    EXPECT_EQ(pass("r"), (Accesses{"W 1B351 3A", "W 1B350 15", "W 1B351 3B", "W 1B350 01",
                                   "W 1B351 3A", "W 1B350 05"}));
}

TEST_F(RxMenuTest, ResetKeyResetsTheWriteCounter) {
    EXPECT_EQ(pass("z"), (Accesses{"W 1B351 3B", "W 1B350 02"}));
}

TEST_F(RxMenuTest, OtherKeysOnlyRedraw) {
    for (const std::string& key :
         {std::string("x"), KeyDown, std::string("\x01"), std::string("[")}) {
        headlessKey(key);
        EXPECT_TRUE(RxMenuPass());
        // Just the six opening reads, so the key caused no access of its own.
        EXPECT_EQ(emulatedBoardAccesses().size(), 6u);
    }
}

TEST_F(RxMenuTest, QuitKeysLeaveTheMenu) {
    for (const std::string& key : {std::string("q"), std::string("Q"), KeyEsc}) {
        headlessKey(key);
        EXPECT_FALSE(RxMenuPass());
    }
}

TEST_F(RxMenuTest, ViewWithoutALogReturnsToTheMenu) {
    // Moves to the emulated board's directory, where this test has saved no log. Only the v is
    // queued, so the viewer has to return without a further key.
    std::filesystem::current_path(emulatedBoardDirectory());
    headlessType("v");
    EXPECT_TRUE(RxMenuPass());
    EXPECT_EQ(headlessRow(1), padded("Q5V Rx Logging Menu"));
}

}  // namespace
