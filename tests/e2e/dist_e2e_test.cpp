// The release archives of make dist, each unpacked into a scratch folder as an engineer would
// on a clean machine and started from there as its README.txt says: to the menu, then Q. The
// Windows ones run under Wine (the 32-bit one under 32-bit Wine) on our emulator DLL, the
// programs copied into the emulator folder beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/rxlog_fixture.h"
#include "tests/e2e/tmux_session.h"
#include "tests/e2e/windows_tool_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string Wine = WINE_SCRIPT;

struct Archive {
    const char* name;
    const char* unpack;  // the command that unpacks it into the current directory
    const char* list;    // the command that lists its entries, one a line
    bool windows;
    // What it ships beside the programs and README.txt, as paths below its top folder.
    std::vector<std::string> documents;
};

const std::vector<std::string> LinuxDocuments{"60-rxlog.rules", "rxlogctl.bash", "man/rxlog.1",
                                              "man/boardtool.1", "man/rxlogctl.1"};
const std::vector<std::string> WindowsDocuments{"doc/rxlog.txt", "doc/boardtool.txt",
                                                "doc/rxlogctl.txt"};

void PrintTo(const Archive& archive, std::ostream* out) {
    *out << archive.name;
}

class DistTest : public ::testing::TestWithParam<Archive> {
  protected:
    void SetUp() override {
        scratch = makeTestDirectory();
        archive = std::string(DIST_DIR) + "/" + GetParam().name;
        ASSERT_TRUE(fs::exists(archive)) << archive << " is missing: make dist";
        ASSERT_EQ(std::system(("cd " + shellQuote(scratch) + " && " + GetParam().unpack + " " +
                               shellQuote(archive))
                                  .c_str()),
                  0);
        folder = scratch + "/" + fs::path(GetParam().name).stem().stem().string();
    }
    void TearDown() override { fs::remove_all(scratch); }

    std::string archive;
    std::string scratch;
    std::string folder;  // the archive's top folder
};

// The archive's entries as its own listing names them, folders without their final slash.
std::set<std::string> listedEntries(const std::string& listCommand, const std::string& archive,
                                    const std::string& into) {
    const std::string listing = into + "/listing.txt";
    if (std::system(
            (listCommand + " " + shellQuote(archive) + " >" + shellQuote(listing)).c_str()) != 0)
        return {};
    std::set<std::string> entries;
    std::istringstream lines(readFile(listing));
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == '/')
            line.pop_back();
        entries.insert(line);
    }
    return entries;
}

TEST_P(DistTest, ArchiveListsTheManualPagesTheUdevRuleAndTheCompletion) {
    const std::set<std::string> entries = listedEntries(GetParam().list, archive, scratch);
    ASSERT_FALSE(entries.empty()) << "cannot list " << archive;
    const std::string top = fs::path(folder).filename().string();
    for (const std::string& document : GetParam().documents)
        EXPECT_EQ(entries.count(top + "/" + document), 1u) << document << " is not in " << archive;
}

// The Linux archive's pages are man pages and its completion registers itself; the Windows
// archives' pages are plain text for Notepad: CRLF line ends, no overstrike (backspaces) and
// no terminal escape sequences.
TEST_P(DistTest, ShippedDocumentsAreReadyToUse) {
    for (const std::string& document : GetParam().documents) {
        const std::string text = readFile(folder + "/" + document);
        ASSERT_FALSE(text.empty()) << document;
        if (GetParam().windows) {
            EXPECT_NE(text.find("\r\nNAME\r\n"), std::string::npos) << document;
            EXPECT_EQ(text.find_first_of("\b\x1b"), std::string::npos) << document;
            for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
                ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << document << ": a bare LF at " << at;
        } else if (fs::path(document).extension() == ".1") {
            EXPECT_EQ(text.rfind(".TH ", 0), 0u) << document;
        }
    }
    if (!GetParam().windows) {
        EXPECT_NE(readFile(folder + "/rxlogctl.bash").find("complete -F _rxlogctl rxlogctl"),
                  std::string::npos);
    }
}

// Each Windows program as shipped imports nothing at start-up but the system's known DLLs and
// carries its manifest (tests/app/windows_programs_test.sh says why).
TEST_P(DistTest, WindowsProgramsImportKnownDllsAndCarryTheManifest) {
    if (!GetParam().windows) GTEST_SKIP() << "a Windows archive's test";
    std::string command = shellQuote(WINDOWS_PROGRAMS_CHECK) + " " + MINGW_OBJDUMP;
    for (const char* program : {"rxlog.exe", "boardtool.exe", "rxlogctl.exe"})
        command += " " + shellQuote(folder + "/" + program);
    command += " >" + shellQuote(scratch + "/check.txt");
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(scratch + "/check.txt");
}

TEST_P(DistTest, UnpackedToolStartsToTheMenuAndQuits) {
    std::string command;
    if (GetParam().windows) {
        const std::string emulator = folder + "/emulator";
        for (const char* program : {"rxlog.exe", "boardtool.exe", "rxlogctl.exe"}) {
            ASSERT_TRUE(fs::exists(folder + "/" + program)) << program;
            fs::copy_file(folder + "/" + program, emulator + "/" + program);
        }
        if (!windowsProgramRunsHere(emulator + "/rxlog.exe")) GTEST_SKIP() << CannotRunHereReason;
        command = "PCIACCESS_EMU_SERIAL=none RXLOG_LOCK_DIR=" + shellQuote(windowsPath(scratch)) +
                  " " + shellQuote(Wine) + " " + shellQuote(emulator + "/rxlog.exe");
    } else {
        for (const char* file : {"rxlog", "boardtool", "rxlogctl", "libPCIAccessDll.so"})
            ASSERT_TRUE(fs::exists(folder + "/" + file)) << file;
        command = "cd " + shellQuote(folder) +
                  " && PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none RXLOG_LOCK_DIR=" +
                  shellQuote(scratch) + " ./rxlog";
    }
    EXPECT_TRUE(fs::exists(folder + "/README.txt"));
    TmuxSession session(command, recordTerminalModes(scratch + "/mode"));
    // The whole menu, and the cursor on its prompt row: the tool waits for its key.
    ASSERT_TRUE(session.waitUntil(
        [&] {
            return session.line(1) == RxlogMenuRows.front() &&
                   session.line(10) == RxlogMenuRows.back() && session.cursor().row == 22;
        },
        60000))
        << session.text();
    session.sendText("q");
    ASSERT_TRUE(session.waitForAfterCommand()) << session.text();
    EXPECT_EQ(session.terminalLeftWrong(scratch + "/mode"), std::vector<std::string>{});
    session.releasePane();
    ASSERT_TRUE(session.waitForExit());
    EXPECT_EQ(session.exitState().status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, DistTest,
    ::testing::Values(Archive{"rxlog-linux-x86_64.tar.gz", "tar xzf", "tar tzf", false,
                              LinuxDocuments},
                      Archive{"rxlog-windows-x64.zip", CMAKE_COMMAND " -E tar xf",
                              CMAKE_COMMAND " -E tar tf", true, WindowsDocuments},
                      Archive{"rxlog-windows-x86.zip", CMAKE_COMMAND " -E tar xf",
                              CMAKE_COMMAND " -E tar tf", true, WindowsDocuments}),
    [](const auto& param) {
        std::string name = param.param.name;
        name = name.substr(0, name.find('.'));
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

}  // namespace
