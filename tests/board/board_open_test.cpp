/*
 * Checks how the access library is bound, how the board is opened, set up and closed, and what the
 * user sees when start-up fails. The binding tests point the program directory at folders with no
 * library or an incomplete one and look at the return code and the pcieDll table. The board tests
 * run against an emulated board and compare the trace of calls and register writes it keeps. The
 * failure tests run start-up in a child process, since it ends the process, and match what the
 * child prints to stderr on the way out.
 */
#include "board/board_open.h"
#include "board/board_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "board/access_binding.h"
#include "board/board_memory.h"
#include "tests/board/emulated_board.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/files/program_directory.h"

namespace {

using Lines = std::vector<std::string>;

const PcieDllTable NoEntryPoints{};

// Comparing the whole struct covers entry points added to the table later, with no list to keep up
// here.
bool tableEmpty() {
    return std::memcmp(&pcieDll, &NoEntryPoints, sizeof pcieDll) == 0;
}

// The bound library, the program directory and the working directory belong to the whole process.
// Both directories are recorded when the fixture is built, before a test body can change them, and
// put back in TearDown so that later tests find them unchanged.
class BindingTest : public ::testing::Test {
  protected:
    std::string home = ProgramDirectory();
    std::filesystem::path started = std::filesystem::current_path();
    void TearDown() override {
        // A refused library can still be loaded, so the handle decides here, not the return code.
        // A test that has closed it already leaves null and skips this.
        if (accessLibHandle) ClosePcieDllAccess();
        SetProgramDirectory(home);
        std::filesystem::current_path(started);
    }
};

TEST_F(BindingTest, MissingLibraryLooksUpNothing) {
    SetProgramDirectory(std::filesystem::temp_directory_path().string());
    EXPECT_EQ(InitPcieDllAccess(), -21);
    EXPECT_EQ(accessLibHandle, nullptr);
    EXPECT_TRUE(tableEmpty());
}

// -20 means a library was loaded but lacks a required entry point, as against -21, where none was
// loaded. Mmap being set shows that the entry points found stay in the table after the refusal.
TEST_F(BindingTest, LibraryWithoutMUnmapIsRefusedButStaysLoaded) {
    SetProgramDirectory(STUB_LIBRARIES "/without_MUnmap");
    EXPECT_EQ(InitPcieDllAccess(), -20);
    EXPECT_NE(accessLibHandle, nullptr);
    EXPECT_EQ(pcieDll.MUnmap, nullptr);
    EXPECT_NE(pcieDll.Mmap, nullptr);
}

// ReadB is optional: its entry stays null and binding still returns 0. Closing must then clear the
// handle and the whole table.
TEST_F(BindingTest, LibraryWithoutReadBBinds) {
    SetProgramDirectory(STUB_LIBRARIES "/without_ReadB");
    EXPECT_EQ(InitPcieDllAccess(), 0);
    EXPECT_EQ(pcieDll.ReadB, nullptr);
    EXPECT_NE(pcieDll.WriteB, nullptr);
    EXPECT_NE(pcieDll.MUnmap, nullptr);
    ClosePcieDllAccess();
    EXPECT_EQ(accessLibHandle, nullptr);
    EXPECT_TRUE(tableEmpty());
}

// The library in this folder binds with 0 in the test above, so -21 here can come only from the
// working directory not being searched.
TEST_F(BindingTest, LibraryInTheWorkingDirectoryIsNeverLoaded) {
    std::string stubs = STUB_LIBRARIES "/without_ReadB";
    std::filesystem::current_path(stubs);
    SetProgramDirectory(std::filesystem::temp_directory_path().string());
    EXPECT_EQ(InitPcieDllAccess(), -21);
}

// Pairs each value with the offset at the same index, so the fourth value, 04, gives "W 1C004 04";
// 1C003 and 1C00B are skipped. There are 14 offsets, and a longer list of values would read past
// them.
Lines setupStores(const Lines& values) {
    const char* offsets[] = {"1C000", "1C001", "1C002", "1C004", "1C005", "1C006", "1C007",
                             "1C008", "1C009", "1C00A", "1C00C", "1C00D", "1C00E", "1C00F"};
    Lines stores;
    for (size_t i = 0; i < values.size(); ++i)
        stores.push_back(std::string("W ") + offsets[i] + " " + values[i]);
    return stores;
}

const Lines StartUpPattern = {"04", "15", "17", "04", "12", "13", "13",
                              "04", "16", "37", "04", "12", "13", "63"};

TEST(BoardOpenTest, StartUpReadsConfigurationSpaceThenWritesTheSetUpPattern) {
    emulatedBoardOpen();
    Lines trace = emulatedBoardTrace();
    // Guards the indexing below. The comparison of the rest then needs exactly 18 lines: four for
    // opening and 14 stores.
    ASSERT_GE(trace.size(), 17u);
    EXPECT_EQ(trace[0], "CALL InitPCIAccess 1172 5680 0 -> 0");
    // rfind from position 0 tests for a prefix, leaving the rest of the line open.
    EXPECT_EQ(trace[1].rfind("CALL Mmap ", 0), 0u) << trace[1];
    EXPECT_EQ(trace[2], "CFG R 0 100");
    EXPECT_EQ(trace[3], "CALL ReadWriteConfigSpace * 100 0 FFFFFFFF -> 0");
    EXPECT_EQ(Lines(trace.begin() + 4, trace.end()), setupStores(StartUpPattern));
    // The image holds the two identifiers from the InitPCIAccess line as hexadecimal, low byte
    // first: 1172 gives 72 11 and 5680 gives 80 56.
    EXPECT_EQ(configImage[0], 0x72);
    EXPECT_EQ(configImage[1], 0x11);
    EXPECT_EQ(configImage[2], 0x80);
    EXPECT_EQ(configImage[3], 0x56);
    emulatedBoardClose();
}

TEST(BoardOpenTest, ShutdownUnmapsThenCloses) {
    emulatedBoardOpen();
    // Reading the trace uses up the lines from opening, so the later read holds just those of the
    // shutdown.
    emulatedBoardTrace();
    ClosePcieBoard();
    EXPECT_EQ(boardMem, nullptr);
    EXPECT_EQ(accessLibHandle, nullptr);
    Lines lines = emulatedBoardTrace();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("CALL MUnmap ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "CALL Close -> 0");
    emulatedBoardClose();
}

struct ProfileCase {
    int32_t profile;
    Lines values;
};

class SetupBoardTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(SetupBoardTest, WritesItsColumnInAscendingOrder) {
    emulatedBoardOpen();
    emulatedBoardTrace();
    SetupBoard(GetParam().profile);
    EXPECT_EQ(emulatedBoardAccesses(), setupStores(GetParam().values));
    emulatedBoardClose();
}

// Profile 1 differs from the start-up pattern in one value, 18 instead of 37 at 1C00A. Profiles 0,
// 7 and -1 show that numbers without a column of their own get the start-up pattern.
INSTANTIATE_TEST_SUITE_P(Profiles, SetupBoardTest,
                         ::testing::Values(ProfileCase{1,
                                                       {"04", "15", "17", "04", "12", "13", "13",
                                                        "04", "16", "18", "04", "12", "13", "63"}},
                                           ProfileCase{2,
                                                       {"04", "1D", "29", "04", "1B", "1D", "29",
                                                        "04", "40", "D2", "04", "3E", "40", "D2"}},
                                           ProfileCase{0, StartUpPattern},
                                           ProfileCase{7, StartUpPattern},
                                           ProfileCase{-1, StartUpPattern}));

// The line and the reason go unescaped into a regular expression, so neither may hold characters
// special to it.
struct FailureCase {
    const char* name;
    const char* fail;
    const char* line;
    const char* reason;  // the library's, on the line under it; empty: no second line
    bool closes;
};

// The failure's line and its reason's, each ended, as they show on the screen.
std::string shownLines(const FailureCase& c) {
    return std::string(c.line) + "\n" + (*c.reason ? std::string(c.reason) + "\n" : "");
}

class StartUpFailureTest : public ::testing::TestWithParam<FailureCase> {};

// For death tests: when the process ends, the virtual time it ended at goes to stderr ahead
// of the screen (exit handlers run in the reverse order of their registration).
void showEndTimeAtExit() {
    std::atexit(
        [] { std::fprintf(stderr, "ended at %lld ms\n", static_cast<long long>(headlessNow())); });
}

// The key arrives at 3000 ms of virtual time, so an end at 3000 shows that the tool waited for it.
// The cursor stands below the text: row 3 after a line and a reason, row 2 after a line alone.
TEST_P(StartUpFailureTest, PrintsItsLineWaitsForAKeyAndEnds) {
    const FailureCase& c = GetParam();
    emulatedBoardPrepare({"none", c.fail});
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowScreenAtExit();
            showEndTimeAtExit();
            headlessType("k", 3000);
            OpenPcieBoard();
        },
        ::testing::ExitedWithCode(0),
        "^ended at 3000 ms\n" + shownLines(c) + "(\n)*cursor " + (*c.reason ? "3" : "2") + ",1\n$");
    // The calls were made in the child, yet the trace is read here in the parent, after the child
    // has ended.
    Lines lines = emulatedBoardTrace();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back() == "CALL Close -> 0", c.closes) << lines.back();
    emulatedBoardClose();
}

// The name is separate from the setting because test names cannot hold the hyphen of "map-null".
INSTANTIATE_TEST_SUITE_P(
    Failures, StartUpFailureTest,
    ::testing::Values(FailureCase{"open", "open", "Cannot Open Selected Device",
                                  "failure injected by PCIACCESS_EMU_FAIL=open", true},
                      FailureCase{"map", "map", "Cannot Map Memory",
                                  "failure injected by PCIACCESS_EMU_FAIL=map", true},
                      FailureCase{"mapNull", "map-null", "Cannot Map Memory", "", true}),
    [](const auto& param) { return std::string(param.param.name); });

// The program directory is changed inside the child, so the parent's stays as it was and no
// fixture is needed to restore it.
TEST(StartUpBindingFailureTest, MissingLibraryPrintsTheBindingLine) {
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowScreenAtExit();
            headlessType("k", 3000);
            SetProgramDirectory(std::filesystem::temp_directory_path().string());
            OpenPcieBoard();
        },
        ::testing::ExitedWithCode(0),
        "^InitPcieDllAccess failed - invalid dll handle\n(\n)*cursor 2,1\n$");
}

TEST(StartUpBindingFailureTest, IncompleteLibraryPrintsTheNullPointerLine) {
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowScreenAtExit();
            headlessType("k", 3000);
            SetProgramDirectory(STUB_LIBRARIES "/without_MUnmap");
            OpenPcieBoard();
        },
        ::testing::ExitedWithCode(0),
        "^InitPcieDllAccess failed - at least a function pointer is null\n(\n)*cursor 2,1\n$");
}

// Every start-up failure line stays readable in the terminal once the tool has ended.
TEST_P(StartUpFailureTest, TheLineStaysReadableAfterTheEnd) {
    // The pattern ends right after the text, so blank rows or a cursor line in the kept output
    // would fail it.
    const FailureCase& c = GetParam();
    emulatedBoardPrepare({"none", c.fail});
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowKeptLinesAtExit();
            headlessType("k", 3000);
            OpenPcieBoard();
        },
        ::testing::ExitedWithCode(0), "^" + shownLines(c) + "$");
    emulatedBoardClose();
}

// Ctrl+C, kill and a hang-up end the tool at the wait through the console's quit request;
// that way out releases the library as a key does.
TEST_P(StartUpFailureTest, AQuitRequestAtTheWaitClosesTheLibraryAsAKeyDoes) {
    // The quit request is already pending when the wait begins, and no key is typed that could end
    // it instead.
    const FailureCase& c = GetParam();
    emulatedBoardPrepare({"none", c.fail});
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowScreenAtExit();
            consoleRequestQuit();
            OpenPcieBoard();
        },
        ::testing::ExitedWithCode(0), std::string("^") + c.line + "\n");
    Lines lines = emulatedBoardTrace();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "CALL Close -> 0");
    emulatedBoardClose();
}

TEST(StartUpBindingFailureTest, TheBindingLineStaysReadableAfterTheEnd) {
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowKeptLinesAtExit();
            consoleRequestQuit();
            SetProgramDirectory(std::filesystem::temp_directory_path().string());
            OpenPcieBoard();
        },
        ::testing::ExitedWithCode(0), "^InitPcieDllAccess failed - invalid dll handle\n$");
}

}  // namespace
