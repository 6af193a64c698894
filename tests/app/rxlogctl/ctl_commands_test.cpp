/*
 * Runs the commands of rxlogctl against an emulated board and checks their reports, files, exit
 * status and board accesses. A command first makes the menu pass's six reads of counter and mode
 * and then the accesses of its own menu key, so the expected lists are built as PassReads plus
 * those. Requests are put together by hand, not parsed, and the save target is passed separately
 * to RunCtlCommand. The report and target functions are tested by their return values, without a
 * board.
 */
#include "app/rxlogctl/ctl_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/log_file.h"
#include "app/rx_window.h"
#include "tests/app/save_log_fixture.h"
#include "tests/board/emulated_board.h"
#include "toolkit/files/file_system.h"
#include "toolkit/files/program_directory.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The menu pass's reads on a fresh emulated board: counter word 0, mode byte 0.
const Lines PassReads = {"W 1B351 38", "R 1B350 00", "W 1B351 39",
                         "R 1B350 00", "W 1B351 3A", "R 1B350 00"};

// The first list is taken by value, so appending to it leaves the shared PassReads unchanged.
Lines operator+(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Bypasses ParseCtlArguments, so texts it would refuse, such as an empty rate or the mode "G",
// still reach the command. Fields not set here keep the defaults of CtlRequest.
CtlRequest request(const std::string& command, const Lines& operands = {}, bool json = false) {
    CtlRequest r;
    r.command = command;
    r.operands = operands;
    r.json = json;
    return r;
}

// The mode is hexadecimal without padding: 0x13 shows as "13" and 0 as a single "0", while the
// count always has five digits.
TEST(StatusReportTest, ShowsTheCounterAndModeAsTheMenuDoes) {
    EXPECT_EQ(StatusReport(0x8005, 0x13, false), "counter 1/00005\nmode 13\n");
    EXPECT_EQ(StatusReport(0, 0, false), "counter 0/00000\nmode 0\n");
    EXPECT_EQ(StatusReport(0xFFFF, 0xFF, false), "counter 1/32767\nmode FF\n");
}

// Numbers in the JSON are decimal and the texts repeat the menu's form: 0x8005 is 32773, split
// into wrap true and count 5, and mode 0x13 is 19 with the text "13".
TEST(StatusReportTest, JsonGivesTheWordAndItsParts) {
    EXPECT_EQ(StatusReport(0x8005, 0x13, true),
              "{\"countWord\":32773,\"countText\":\"1/00005\",\"wrap\":true,\"count\":5,"
              "\"mode\":19,\"modeText\":\"13\"}\n");
    EXPECT_EQ(StatusReport(0x7FFF, 0x0A, true),
              "{\"countWord\":32767,\"countText\":\"0/32767\",\"wrap\":false,\"count\":32767,"
              "\"mode\":10,\"modeText\":\"A\"}\n");
}

// The header line is 49 characters plus its line end, 51 bytes, and with the 8192 log bytes makes
// 8243. The report quotes the header without the line end.
TEST(SaveReportTest, NamesTheFileItsSizeAndTheHeader) {
    std::string bytes =
        "Serial Line Log 03-07-2026 09:05:03 RdCnt=0/00291\r\n" + std::string(8192, 'x');
    EXPECT_EQ(SaveReport("/bench/run 1/SerLog.txt", 0x0123, bytes),
              "{\"file\":\"/bench/run 1/SerLog.txt\",\"bytes\":8243,\"countWord\":291,"
              "\"countText\":\"0/00291\","
              "\"header\":\"Serial Line Log 03-07-2026 09:05:03 RdCnt=0/00291\"}\n");
}

// A relative name is joined to the current directory and comes back as a full path. Without a FILE
// the target is SerLog.txt in the program's directory, "-" passes through unchanged, and a command
// that saves nothing gets an empty target.
TEST(SaveTargetTest, FileNamesAreTakenFromTheCurrentDirectory) {
    CtlResult result;
    fs::path here = fs::current_path();
    EXPECT_EQ(CtlSaveTarget(request("save", {"run7.log"}), result), (here / "run7.log").string());
    EXPECT_EQ(CtlSaveTarget(request("save", {"logs/run7.log"}), result),
              (here / "logs" / "run7.log").string());
    // A full path stays as it is (Linux: /tmp/run7.log; Windows: C:\...\Temp\run7.log).
    std::string full = (fs::temp_directory_path() / "run7.log").string();
    EXPECT_EQ(CtlSaveTarget(request("save", {full}), result), full);
    EXPECT_EQ(CtlSaveTarget(request("save", {"-"}), result), "-");
    EXPECT_EQ(CtlSaveTarget(request("save"), result),
              ProgramDirectory() + PathSeparator + "SerLog.txt");
    EXPECT_EQ(CtlSaveTarget(request("status"), result), "");
    EXPECT_EQ(result.exitStatus, 0);
}

class CtlCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        emulatedBoardOpen();
        dir = emulatedBoardDirectory();
        // Drops what opening the board recorded; otherwise the exact lists and the access counts
        // below would not match.
        emulatedBoardAccesses();
    }
    void TearDown() override { emulatedBoardClose(); }

    // The empty default target suits the commands that write no file; the save tests pass theirs
    // explicitly.
    CtlResult run(const CtlRequest& r, const std::string& target = "") {
        return RunCtlCommand(r, target);
    }

    fs::path dir;
};

struct AccessCase {
    const char* name;
    std::string command;
    Lines operands;
    Lines keyAccesses;  // what the menu's key writes after the pass's reads
};

class CtlAccessTest : public CtlCommandTest, public ::testing::WithParamInterface<AccessCase> {};

// The whole list is compared, so a command that reads the registers a second time or changes the
// order of the pass fails here.
TEST_P(CtlAccessTest, OnePassReadsThenTheKeysAccesses) {
    const AccessCase& c = GetParam();
    CtlResult result = run(request(c.command, c.operands));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(emulatedBoardAccesses(), PassReads + c.keyAccesses);
}

// The arguments are read as the menu reads a typed line: its first field. The command line
// refuses an empty baud TEXT and a mode TEXT without digits before the board is opened; the
// command itself still does what the menu's key does with them.
INSTANTIATE_TEST_SUITE_P(
    Commands, CtlAccessTest,
    ::testing::Values(
        AccessCase{"status", "status", {}, {}},
        AccessCase{
            "baud9600", "baud", {"9600"}, {"W 1B351 38", "W 1B350 DD", "W 1B351 39", "W 1B350 32"}},
        AccessCase{"baudFirstField",
                   "baud",
                   {"115200,8,N,1"},
                   {"W 1B351 38", "W 1B350 3D", "W 1B351 39", "W 1B350 04"}},
        AccessCase{"baudQuoted",
                   "baud",
                   {" \"&H2580\" 9"},
                   {"W 1B351 38", "W 1B350 DD", "W 1B351 39", "W 1B350 32"}},
        AccessCase{"baudNegative",
                   "baud",
                   {"-9600"},
                   {"W 1B351 38", "W 1B350 23", "W 1B351 39", "W 1B350 CD"}},
        AccessCase{
            "baudEmpty", "baud", {""}, {"W 1B351 38", "W 1B350 00", "W 1B351 39", "W 1B350 00"}},
        AccessCase{"mode", "mode", {"13"}, {"W 1B351 3A", "W 1B350 13"}},
        AccessCase{"modeLowByte", "mode", {"123"}, {"W 1B351 3A", "W 1B350 23"}},
        AccessCase{"modeNoDigits", "mode", {"G"}, {"W 1B351 3A", "W 1B350 00"}},
        AccessCase{"modeEmpty", "mode", {""}, {}},
        AccessCase{
            "copy",
            "copy",
            {},
            {"W 1B351 3A", "W 1B350 10", "W 1B351 3B", "W 1B350 01", "W 1B351 3A", "W 1B350 00"}},
        AccessCase{"reset", "reset", {}, {"W 1B351 3B", "W 1B350 02"}}),
    [](const auto& param) { return std::string(param.param.name); });

// With mode 5 set, the last read of the pass returns 05 instead of the 00 in PassReads, so the
// list is checked in two halves. The value read is what the copy uses: 15 with the transfer bit
// raised, then 05 again.
TEST_F(CtlCommandTest, CopyRestoresTheModeThePassRead) {
    SetMode("5");
    emulatedBoardAccesses();
    run(request("copy"));
    Lines accesses = emulatedBoardAccesses();
    ASSERT_EQ(accesses.size(), 12u);
    EXPECT_EQ(accesses[5], "R 1B350 05");
    EXPECT_EQ(Lines(accesses.begin() + 6, accesses.end()),
              (Lines{"W 1B351 3A", "W 1B350 15", "W 1B351 3B", "W 1B350 01", "W 1B351 3A",
                     "W 1B350 05"}));
}

TEST_F(CtlCommandTest, StatusReportsWhatThePassRead) {
    SetMode("1F");
    EXPECT_EQ(run(request("status")).output, "counter 0/00000\nmode 1F\n");
}

TEST_F(CtlCommandTest, SaveWritesTheFileAsTheMenuDoes) {
    SetMode("3");
    emulatedBoardAccesses();
    // The operands are empty although a target is given: the target argument alone decides where
    // the file goes.
    CtlResult result = run(request("save", {}, true), (dir / "run.log").string());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.error, "");
    std::string file = readFile(dir / "run.log");
    ASSERT_EQ(file.size(), 8243u);
    // The header carries the time of the save, so it is matched by pattern and only the counter
    // part is fixed.
    EXPECT_TRUE(std::regex_match(
        file.substr(0, 51),
        std::regex(R"(Serial Line Log \d\d-\d\d-\d{4} \d\d:\d\d:\d\d RdCnt=0/00000\r\n)")));
    EXPECT_EQ(result.output, SaveReport((dir / "run.log").string(), 0, file));
    Lines accesses = emulatedBoardAccesses();
    // Six reads of the pass, nine accesses to start the read-out (four stores for mode and
    // command, four for the counter, one to select the log), 8192 log bytes, and two stores that
    // put the mode back.
    ASSERT_EQ(accesses.size(), 6u + 9u + 8192u + 2u);
    EXPECT_EQ(accesses[6], "W 1B351 3A");
    EXPECT_EQ(accesses[7], "W 1B350 13");
    EXPECT_EQ(accesses.back(), "W 1B350 03");
    // The default log file must not appear beside the named one.
    EXPECT_FALSE(fs::exists(dir / LogFileName));
}

TEST_F(CtlCommandTest, SaveToStandardOutputGivesTheFilesBytesAndWritesNoFile) {
    CtlResult result = run(request("save", {"-"}), "-");
    EXPECT_EQ(result.exitStatus, 0);
    ASSERT_EQ(result.output.size(), 8243u);
    EXPECT_EQ(result.output.substr(0, 16), "Serial Line Log ");
    // Offset 49 is where the header's line end starts; the fresh board's log then reads as 8192
    // zero bytes.
    EXPECT_EQ(result.output.substr(49), "\r\n" + std::string(8192, '\0'));
    EXPECT_EQ(emulatedBoardAccesses().size(), 6u + 9u + 8192u + 2u);
    // Looks for any name containing "SerLog", not just the exact log file name.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("SerLog"), std::string::npos)
            << entry.path();
}

TEST_F(CtlCommandTest, SaveFailureGivesTheReasonAndStillRestoresTheMode) {
    SetMode("4");
    // A directory with the target's name makes the save fail when the file is to be written.
    fs::create_directory(dir / "taken");
    emulatedBoardAccesses();
    CtlResult result = run(request("save", {}, true), (dir / "taken").string());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.error, (dir / "taken").string() +
                                " not saved: " + systemErrorText(FolderInTheWayError) + "\n");
    EXPECT_EQ(result.output, "") << "no report for a file not saved";
    Lines accesses = emulatedBoardAccesses();
    // As many accesses as in a successful save: the failure neither cuts the read-out short nor
    // skips the final store, which puts mode 04 back.
    EXPECT_EQ(accesses.size(), 6u + 9u + 8192u + 2u);
    EXPECT_EQ(accesses.back(), "W 1B350 04");
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
}

}  // namespace
