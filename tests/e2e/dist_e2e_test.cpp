// The release archives of make dist, each unpacked into a scratch folder as an engineer would
// on a clean machine and started from there as its README.txt says: to the menu, then Q. The
// Windows ones run under Wine (the 32-bit one under 32-bit Wine) on our emulator DLL, the
// programs copied into the emulator folder beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/rxlog_fixture.h"
#include "tests/e2e/tmux_session.h"
#include "tests/e2e/windows_tool_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string Wine = WINE_SCRIPT;

struct Archive {
    const char* name;
    const char* unpack;  // the command that unpacks it into the current directory
    bool windows;
};

void PrintTo(const Archive& archive, std::ostream* out) {
    *out << archive.name;
}

class DistTest : public ::testing::TestWithParam<Archive> {
  protected:
    void SetUp() override {
        scratch = makeTestDirectory();
        const std::string archive = std::string(DIST_DIR) + "/" + GetParam().name;
        ASSERT_TRUE(fs::exists(archive)) << archive << " is missing: make dist";
        ASSERT_EQ(std::system(("cd " + shellQuote(scratch) + " && " + GetParam().unpack + " " +
                               shellQuote(archive))
                                  .c_str()),
                  0);
        folder = scratch + "/" + fs::path(GetParam().name).stem().stem().string();
    }
    void TearDown() override { fs::remove_all(scratch); }

    std::string scratch;
    std::string folder;  // the archive's top folder
};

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
    ::testing::Values(Archive{"rxlog-linux-x86_64.tar.gz", "tar xzf", false},
                      Archive{"rxlog-windows-x64.zip", CMAKE_COMMAND " -E tar xf", true},
                      Archive{"rxlog-windows-x86.zip", CMAKE_COMMAND " -E tar xf", true}),
    [](const auto& param) {
        std::string name = param.param.name;
        name = name.substr(0, name.find('.'));
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

}  // namespace
