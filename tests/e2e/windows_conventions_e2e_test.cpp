// rxlog.exe and boardtool.exe of the Windows build under Wine on each stand-in for the board
// maker's possible builds of PCIAccessDll.dll (conventions/<name>/ of the build: in the 32-bit
// build stdcall, with plain names or decorated as each compiler writes them; in the 64-bit
// build the same names): each binds, starts, shows the menu,
// saves where the tool saves, and closes, with the same calls in the same order as on our
// emulator DLL. And a DLL of the other processor beside the tool is not loaded.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/windows_tool_fixture.h"

namespace {

namespace fs = std::filesystem;

struct StandInRun {
    std::string tool;
    std::string standIn;  // its folder under conventions/
};

void PrintTo(const StandInRun& run, std::ostream* out) {
    *out << run.tool << " on " << run.standIn;
}

std::vector<StandInRun> standInRuns() {
    std::vector<StandInRun> runs;
    for (const char* standIn : {"plain_names", "msvc_names", "mingw_names"}) {
        for (const char* tool : {"rxlog", "boardtool"})
            runs.push_back({tool, standIn});
    }
    return runs;
}

// The log "SerLog.txt" once complete: the header line and the 8192 log bytes.
constexpr uintmax_t SavedLogBytes = 8243;

class WindowsStandInTest : public WindowsToolTest,
                           public ::testing::WithParamInterface<StandInRun> {
  protected:
    WindowsStandInTest() { tool = GetParam().tool; }

    // One run of the tool on this DLL beside it: to the menu, a save (rxlog), Q; the calls the
    // DLL recorded.
    std::vector<std::string> runOn(const std::string& dll) {
        fs::copy_file(dll, toolPath("PCIAccessDll.dll"), fs::copy_options::overwrite_existing);
        fs::remove(path("trace"));
        fs::remove(toolPath("SerLog.txt"));
        if (tool == "rxlog") {
            startAtMenu();
            session->sendText("s");
            EXPECT_TRUE(session->waitUntil([&] {
                std::error_code error;
                return fs::file_size(toolPath("SerLog.txt"), error) == SavedLogBytes;
            })) << session->text();
        } else {
            start();
            EXPECT_TRUE(session->waitForText(" <Q> Quit")) << session->text();
        }
        session->sendText("q");
        expectEndedAndGivenBack();
        return trace();
    }
};

TEST_P(WindowsStandInTest, BindsAndMakesTheSameCallsAsOnOurEmulator) {
    const std::vector<std::string> onEmulator =
        runOn(windowsBuild() + "/bin/emulator/PCIAccessDll.dll");
    ASSERT_FALSE(onEmulator.empty());
    const std::vector<std::string> onStandIn =
        runOn(windowsBuild() + "/conventions/" + GetParam().standIn + "/PCIAccessDll.dll");
    EXPECT_EQ(onStandIn, onEmulator);
}

INSTANTIATE_TEST_SUITE_P(StandIns, WindowsStandInTest, ::testing::ValuesIn(standInRuns()),
                         [](const auto& param) {
                             std::string tool = param.param.tool;
                             return tool.substr(0, tool.find('.')) + "_" + param.param.standIn;
                         });

// Our emulator DLL of the other Windows build (x86-64 beside a 32-bit tool, or the reverse):
// the system cannot load it into the tool, which says so as for a missing library.
class WindowsOtherProcessorTest : public WindowsToolTest,
                                  public ::testing::WithParamInterface<const char*> {
  protected:
    WindowsOtherProcessorTest() {
        tool = GetParam();
        const fs::path build = windowsBuild();
        const std::string other = build.filename() == "windows-x86" ? "windows-x64" : "windows-x86";
        library = (build.parent_path() / other / "bin/emulator/PCIAccessDll.dll").string();
    }
};

TEST_P(WindowsOtherProcessorTest, GivesTheInvalidHandleLine) {
    const std::string line = "InitPcieDllAccess failed - invalid dll handle";
    start();
    ASSERT_TRUE(session->waitForLine(1, line)) << session->text();
    EXPECT_EQ(session->line(2), "");
    session->sendText("k");
    expectEndedAndGivenBack({line});
}

INSTANTIATE_TEST_SUITE_P(Tools, WindowsOtherProcessorTest, ::testing::Values("rxlog", "boardtool"),
                         [](const auto& param) {
                             std::string tool = param.param;
                             return tool.substr(0, tool.find('.'));
                         });

}  // namespace
