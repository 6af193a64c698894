/*
 * Drives the emulated board through the library's entry points and through the mapped memory, then
 * compares results, trace and failure log with what is expected. Each test starts from the
 * fixture's settings and changes them before InitPCIAccess where it needs another line, failure or
 * back end. Trace positions are counted from the start of the run: after openAndMap, entries 0 and
 * 1 are the InitPCIAccess and Mmap calls, so a test's own accesses begin at 2. An extra access
 * early in a test therefore shifts the later positions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/pciaccess/emulator/emulator_fixture.h"
#include "tests/pciaccess/test_files.h"
#include "tests/pciaccess/test_platform.h"

namespace {

// The whole trace is compared, so an access that is missing, added or out of order fails the test.
// Numbers are traced in hexadecimal: 256 appears as 100 and -1 as FFFFFFFF. The address, which
// differs between runs, appears as an asterisk. An access made inside a call is traced ahead of
// that call's own line, which carries the result.
TEST_F(EmulatorTest, StartUpAndShutdownAreTracedInOrder) {
    openAndMap();
    uint8_t config[256];
    dll.ReadWriteConfigSpace(config, 256, 0, -1);
    const uint8_t setup[] = {0x04, 0x15, 0x17, 0x04, 0x12, 0x13, 0x13,
                             0x04, 0x16, 0x37, 0x04, 0x12, 0x13, 0x63};
    // Offsets 3 and 11 are left out, so the 14 values do not lie in one unbroken block. Both
    // arrays must keep 14 entries to match the loop.
    const int offsets[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15};
    for (int i = 0; i < 14; ++i)
        board[0x1C000 + offsets[i]] = setup[i];
    closeBoard();
    EXPECT_EQ(traceLines(), (std::vector<std::string>{
                                "CALL InitPCIAccess 1172 5680 0 -> 0",
                                "CALL Mmap * 0 0 -> 0",
                                "CFG R 0 100",
                                "CALL ReadWriteConfigSpace * 100 0 FFFFFFFF -> 0",
                                "W 1C000 04",
                                "W 1C001 15",
                                "W 1C002 17",
                                "W 1C004 04",
                                "W 1C005 12",
                                "W 1C006 13",
                                "W 1C007 13",
                                "W 1C008 04",
                                "W 1C009 16",
                                "W 1C00A 37",
                                "W 1C00C 04",
                                "W 1C00D 12",
                                "W 1C00E 13",
                                "W 1C00F 63",
                                "CALL MUnmap * -> 0",
                                "CALL Close -> 0",
                            }));
}

TEST_F(EmulatorTest, RegisterWindowDrivesTheLoggerAndIsTracedAccessByAccess) {
    std::string line = patternBytes(100);
    writeWholeFile(dir.path + "/line", line);
    setSetting("PCIACCESS_EMU_SERIAL", dir.path + "/line");
    openAndMap();
    writeRegister(0x38, 0x88);  // 921600 baud: 100 bytes in about 1.1 ms
    writeRegister(0x39, 0x00);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The copy is requested between raising and dropping bit 0x10 of register 0x3A (0x15, then
    // 0x05), and the count is read afterwards.
    writeRegister(0x3A, 0x15);
    writeRegister(0x3B, 0x01);
    writeRegister(0x3A, 0x05);
    EXPECT_EQ(readRegister(0x38), 100);
    EXPECT_EQ(readRegister(0x39), 0);
    // The index is written once. Each read of the data byte then moves on to the next log byte, so
    // writing the index again inside the loop would add trace lines and upset the positions below.
    board[RxIndex] = 0x3B;
    std::string log;
    for (int i = 0; i < 8192; ++i)
        log += static_cast<char>(board[RxData]);
    EXPECT_EQ(log, line + std::string(8192 - 100, '\0'));
    std::vector<std::string> traced = traceLines();
    // Two register writes take entries 2 to 5, so the three that make the copy take 6 to 11. Entry
    // 13 is the read of the count's low byte, 100 = 0x64, and 17 is the first log byte, after the
    // index write at 16.
    std::vector<std::string> copy(traced.begin() + 6, traced.begin() + 12);
    EXPECT_EQ(copy, (std::vector<std::string>{"W 1B351 3A", "W 1B350 15", "W 1B351 3B",
                                              "W 1B350 01", "W 1B351 3A", "W 1B350 05"}));
    EXPECT_EQ(traced[13], "R 1B350 64");
    char firstLogBytes[2][16];
    // The cast keeps a byte of 0x80 or more from being widened with its sign, which would print
    // more than two digits.
    for (int i = 0; i < 2; ++i)
        std::snprintf(firstLogBytes[i], 16, "R 1B350 %02X", static_cast<uint8_t>(line[i]));
    EXPECT_EQ(traced[17], firstLogBytes[0]);
    EXPECT_EQ(traced[18], firstLogBytes[1]);
}

// Each 32-bit pattern word checked here is 0xC0DE0000 plus its offset, stored low byte first, so
// bytes 2 and 3 are DE and C0. The pattern is still there at 0x1FFC, while the word at 0x2000
// reads 0.
TEST_F(EmulatorTest, MemoryHoldsThePatternAndIsPlainOutsideTheRegisterPages) {
    openAndMap();
    EXPECT_EQ(board[0], 0x00);
    EXPECT_EQ(board[2], 0xDE);
    EXPECT_EQ(board[3], 0xC0);
    // ReadDW returns a signed value, and this word has its top bit set, so it is compared as
    // unsigned.
    EXPECT_EQ(static_cast<uint32_t>(dll.ReadDW(0x1FFC, 0)), 0xC0DE1FFCu);
    EXPECT_EQ(dll.ReadDW(0x2000, 0), 0);
    board[0x1FFFF] = 0x5A;
    EXPECT_EQ(dll.ReadB(0x1FFFF, 0), 0x5A);
    EXPECT_EQ(dll.WriteW(0xBEEF, 0x1D000, 0), 0);
    EXPECT_EQ(board[0x1D000], 0xEF);
    EXPECT_EQ(board[0x1D001], 0xBE);
    uint32_t words[2] = {0x01020304, 0x05060708};
    // The second word lands at 0x104 with its low byte first, which is why the last check finds 08
    // there.
    EXPECT_EQ(dll.WriteDWBuffer(words, 2, 0x100, 0), 0);
    uint32_t back[2] = {};
    EXPECT_EQ(dll.ReadDWBuffer(back, 2, 0x100, 0), 0);
    EXPECT_EQ(back[1], 0x05060708u);
    EXPECT_EQ(board[0x104], 0x08);
}

TEST_F(EmulatorTest, NeighboursOfTheWindowAndTheSetUpBlockArePlainMemory) {
    openAndMap();
    // The offsets sit right beside the special addresses: 0x1B34F and 0x1B352 enclose the two
    // window bytes, 0x1C003 is a gap in the set-up block and 0x1C010 follows its end. Each must
    // give back the low byte of its own offset.
    for (int offset : {0x1B000, 0x1B34F, 0x1B352, 0x1C003, 0x1C010, 0x1CFFF}) {
        board[offset] = static_cast<uint8_t>(offset);
        EXPECT_EQ(board[offset], static_cast<uint8_t>(offset)) << std::hex << offset;
    }
    EXPECT_EQ(traceLines()[2], "W 1B000 00");
    EXPECT_EQ(traceLines()[3], "R 1B000 00");
    // Each offset adds a write and a read, so the second offset's read is entry 5.
    EXPECT_EQ(traceLines()[5], "R 1B34F 4F");
}

TEST_F(EmulatorTest, ReadBAndWriteBReachTheRegisterWindow) {
    openAndMap();
    EXPECT_EQ(dll.WriteB(0x3A, RxIndex, 0), 0);
    EXPECT_EQ(dll.WriteB(0x107, RxData, 0), 0) << "only the low byte is written";
    EXPECT_EQ(readRegister(0x3A), 0x07);
    // The index still selects 0x3A from the read before, and reading this register does not move
    // it on, so the same value comes back.
    EXPECT_EQ(dll.ReadB(RxData, 0), 0x07);
    std::vector<std::string> traced = traceLines();
    EXPECT_EQ(traced[2], "W 1B351 3A");
    EXPECT_EQ(traced[3], "CALL WriteB 3A 1B351 0 -> 0");
    EXPECT_EQ(traced[4], "W 1B350 07");
    EXPECT_EQ(traced.back(), "CALL ReadB 1B350 0 -> 7");
}

TEST_F(EmulatorTest, SingleAccessesAreCheckedAgainstTheBoardMemory) {
    openAndMap();
    struct Refusal {
        int32_t result;
        const char* logged;
    };
    // The list is built in full, left to right, before the loop body runs, so the five calls have
    // been made by the time the log is first searched. RxData is an even offset, so that ReadW is
    // refused for the register page and not for alignment. 0x20000 is the first offset past the
    // 128 KiB of memory.
    for (auto [result, logged] : {
             Refusal{dll.ReadW(RxData, 0), "single-byte accesses only"},
             Refusal{dll.ReadB(0x20000, 0), "outside the board memory"},
             Refusal{dll.ReadB(-1, 0), "outside the board memory"},
             Refusal{dll.ReadDW(2, 0), "not aligned"},
             Refusal{dll.ReadB(0, 1), "selector 1"},
         }) {
        EXPECT_EQ(result, -1) << logged;
        EXPECT_TRUE(logSays(logged)) << logged;
    }
}

// The last argument gives the direction: -1 reads, 0 writes, and 1 is refused. Multi-byte fields
// lie low byte first, so vendor 1172 and device 5680 read as 72 11 80 56.
TEST_F(EmulatorTest, ConfigurationSpaceIsAPlausibleHeaderWithWritableFieldsOnly) {
    openAndMap();
    uint8_t header[256];
    ASSERT_EQ(dll.ReadWriteConfigSpace(header, 256, 0, -1), 0);
    EXPECT_EQ(std::vector<uint8_t>(header, header + 4),
              (std::vector<uint8_t>{0x72, 0x11, 0x80, 0x56}));
    EXPECT_EQ(header[0x0E], 0x00) << "an ordinary header";
    EXPECT_EQ(header[0x10], 0x00) << "BAR 0: 32-bit memory";
    uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The usual way to size a BAR: write ones and see which bits stay. It reads back FFFE0000, and
    // its complement plus one is 0x20000, or 128 KiB.
    ASSERT_EQ(dll.ReadWriteConfigSpace(ones, 4, 0x10, 0), 0);
    uint8_t bar[4];
    dll.ReadWriteConfigSpace(bar, 4, 0x10, -1);
    EXPECT_EQ(std::vector<uint8_t>(bar, bar + 4), (std::vector<uint8_t>{0x00, 0x00, 0xFE, 0xFF}))
        << "a 128 KiB BAR";
    // Zeros are written over the whole header and the call still succeeds; the identity bytes must
    // keep their values while the command byte becomes 0.
    uint8_t zeros[256] = {};
    ASSERT_EQ(dll.ReadWriteConfigSpace(zeros, 256, 0, 0), 0);
    uint8_t identity[2];
    dll.ReadWriteConfigSpace(identity, 2, 2, -1);
    EXPECT_EQ(identity[0], 0x80);
    EXPECT_EQ(identity[1], 0x56);
    uint8_t command[2];
    dll.ReadWriteConfigSpace(command, 2, 4, -1);
    EXPECT_EQ(command[0], 0x00);
    // 250 + 10 = 260 runs past the 256 bytes, so the range is refused although its start is valid.
    EXPECT_EQ(dll.ReadWriteConfigSpace(header, 10, 250, -1), -1);
    EXPECT_TRUE(logSays("configuration space has 256 bytes"));
    EXPECT_EQ(dll.ReadWriteConfigSpace(header, 1, 0, 1), -1);
    EXPECT_TRUE(logSays("direction 1"));
    EXPECT_EQ(traceLines()[4], "CFG W 10 4");
}

// The name is both the value given to PCIACCESS_EMU_FAIL and the test's printed name. The Mmap
// fields are not looked at when the open itself is meant to fail.
struct InjectedFailure {
    const char* name;
    int32_t initResult;
    int32_t mmapResult;
    bool addressStored;
};

void PrintTo(const InjectedFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class FailureInjectionTest : public EmulatorTest,
                             public ::testing::WithParamInterface<InjectedFailure> {};

TEST_P(FailureInjectionTest, FailsWhereTheTestAsks) {
    const InjectedFailure& failure = GetParam();
    setSetting("PCIACCESS_EMU_FAIL", failure.name);
    ASSERT_EQ(dll.InitPCIAccess(Vendor, Device, 0), failure.initResult);
    // openAndMap asserts success and cannot be used here, so the flag is set by hand for TearDown
    // to close a board that did open.
    open = failure.initResult == 0;
    if (open) {
        void* address = nullptr;
        EXPECT_EQ(dll.Mmap(&address, 0, 0), failure.mmapResult);
        EXPECT_EQ(address != nullptr, failure.addressStored);
    }
    // "map-null" is the case where Mmap reports success yet stores no address, and it is expected
    // to leave nothing in the log. The other two must name the injected failure there.
    EXPECT_EQ(logSays(std::string("PCIACCESS_EMU_FAIL=") + failure.name),
              std::string(failure.name) != "map-null");
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureInjectionTest,
                         ::testing::Values(InjectedFailure{"open", -1, 0, false},
                                           InjectedFailure{"map", 0, -1, false},
                                           InjectedFailure{"map-null", 0, 0, false}));

// Vendor and device must match, and the third argument must be 0 as well.
TEST_F(EmulatorTest, OnlyTheEmulatedBoardOpens) {
    EXPECT_EQ(dll.InitPCIAccess(0x8086, 0x1234, 0), -1);
    EXPECT_TRUE(logSays("no board with vendor 8086 and device 1234"));
    EXPECT_EQ(dll.InitPCIAccess(Vendor, Device, 1), -1);
    EXPECT_EQ(dll.Close(), 0);
    std::vector<std::string> traced = traceLines();
    // Guards the size() - 2 below, which would wrap round on a shorter trace.
    ASSERT_GE(traced.size(), 2u);
    EXPECT_EQ(traced[traced.size() - 2], "CALL InitPCIAccess 1172 5680 1 -> FFFFFFFF");
    EXPECT_EQ(traced.back(), "CALL Close -> 0") << "the trace shows the Close after a failed open";
}

// A program may call the library before it opens the board, or without ever opening it: the
// trace shows those calls too.
TEST_F(EmulatorTest, CallsBeforeTheBoardIsOpenedAreTraced) {
    EXPECT_EQ(dll.Close(), 0);
    EXPECT_EQ(dll.ReadB(0, 0), -1);
    EXPECT_EQ(dll.Close(), 0);
    EXPECT_EQ(traceLines(),
              (std::vector<std::string>{"CALL Close -> 0", "CALL ReadB 0 0 -> FFFFFFFF",
                                        "CALL Close -> 0"}));
}

// No board file is set, so nothing carries the 0x77 over to the second opening. The refused third
// open leaves the flag set, and TearDown closes the board that is still open.
TEST_F(EmulatorTest, BoardOpensAgainAfterCloseAsNew) {
    openAndMap();
    board[0] = 0x77;
    closeBoard();
    openAndMap();
    EXPECT_EQ(board[0], 0x00);
    EXPECT_EQ(dll.InitPCIAccess(Vendor, Device, 0), -1);
    EXPECT_TRUE(logSays("already open"));
}

TEST_F(EmulatorTest, EntryPointsWithoutABoardFailAndSayWhy) {
    void* address = nullptr;
    EXPECT_EQ(dll.Mmap(&address, 0, 0), -1);
    EXPECT_EQ(dll.ReadB(0, 0), -1);
    // Close without a board counts as success and logs nothing, unlike the other calls here.
    EXPECT_EQ(dll.Close(), 0) << "nothing to release";
    EXPECT_FALSE(logSays("Close:"));
    EXPECT_TRUE(logSays("Mmap: no board is open"));
    EXPECT_TRUE(logSays("ReadB: no board is open"));
    EXPECT_EQ(dll.AllocateMemory(&address, 4096), -1);
    EXPECT_EQ(dll.ReleaseMemory(address), -1);
    EXPECT_TRUE(logSays("AllocateMemory: DMA memory needs a kernel driver"));
}

TEST_F(EmulatorTest, UnknownBackEndIsRefused) {
    // The library is already loaded when this runs, so the test relies on the setting being looked
    // up at InitPCIAccess.
    setSetting("PCIACCESS_BACKEND", "simulator");
    EXPECT_EQ(dll.InitPCIAccess(Vendor, Device, 0), -1);
    EXPECT_TRUE(logSays("unknown PCIACCESS_BACKEND \"simulator\""));
}

TEST_F(EmulatorTest, FailuresGoToTheLogInTheWorkingDirectoryAndNeverToTheTerminal) {
    clearSetting("PCIACCESS_LOG");
    std::filesystem::path previous = std::filesystem::current_path();
    // With PCIACCESS_LOG cleared the log goes to the working directory, so the move into the
    // temporary folder must come before the first failing call. Only EXPECT checks stand between
    // here and the way back, so a failed check cannot leave later tests in a folder that is about
    // to be removed.
    std::filesystem::current_path(dir.path);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    setSetting("PCIACCESS_EMU_FAIL", "open");
    EXPECT_EQ(dll.InitPCIAccess(Vendor, Device, 0), -1);
    EXPECT_EQ(dll.ReadB(0, 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::filesystem::current_path(previous);
    std::vector<std::string> logged = lines(readWholeFile(dir.path + "/PCIAccessDll.log"));
    // Two failing calls make two lines; stopping here otherwise keeps the indexing below in range.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find(" InitPCIAccess: failure injected"), std::string::npos) << logged[0];
    EXPECT_NE(logged[1].find(" ReadB: no board is open"), std::string::npos) << logged[1];
}

TEST(LibraryExportsTest, ExactlyTheEntryPointsAndTheFailureReasonAreExported) {
    const std::set<std::string> entryPoints = {"InitPCIAccess",
                                               "Close",
                                               "ReadDW",
                                               "WriteDW",
                                               "ReadW",
                                               "WriteW",
                                               "ReadB",
                                               "WriteB",
                                               "ReadDWBuffer",
                                               "WriteDWBuffer",
                                               "AllocateMemory",
                                               "ReleaseMemory",
                                               "ReadWriteConfigSpace",
                                               "Mmap",
                                               "MUnmap",
                                               "LastFailureReason"};
    // The loop names an entry point that is missing, while the set comparison after it also
    // catches an export too many, whatever the order.
    for (const std::string& name : entryPoints)
        EXPECT_NE(builtLibraryEntry(name.c_str()), nullptr) << name;
    EXPECT_EQ(builtLibraryExports(), entryPoints);
}

}  // namespace
