#include "tests/board/emulated_board.h"

#include <filesystem>
#include <fstream>

#include "board/board_open.h"
#include "board/board_screen.h"
#include "tests/board/board_test_system.h"
#include "tests/scratch_directory.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/files/program_directory.h"

namespace {

std::string directory;
size_t linesSeen = 0;
// What the test's process had before the board's directory became the tool's: put back when
// the board is closed.
std::string programDirectoryBefore;
std::filesystem::path workingDirectoryBefore;

std::vector<std::string> allTraceLines() {
    std::vector<std::string> lines;
    std::ifstream trace(directory + "/trace");
    for (std::string line; std::getline(trace, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

std::string emulatedBoardDirectory() {
    // The test program's own directory, where the access library was built.
    static const std::string buildDirectory = ProgramDirectory();
    if (directory.empty()) {
        directory = makeScratchDirectory("rxlog_board_").string();
        programDirectoryBefore = ProgramDirectory();
        workingDirectoryBefore = std::filesystem::current_path();
        // The tool's directory for this test: its files go here, and the library is here.
        placeBuiltLibrary(buildDirectory, directory);
        SetProgramDirectory(directory);
    }
    return directory;
}

void emulatedBoardPrepare(const EmulatedBoardOptions& options) {
    std::string dir = emulatedBoardDirectory();
    std::filesystem::remove(dir + "/trace");
    setBoardSetting("PCIACCESS_BACKEND", "emulator");
    setBoardSetting("PCIACCESS_EMU_TRACE", options.trace ? dir + "/trace" : "");
    setBoardSetting("PCIACCESS_LOG", dir + "/PCIAccessDll.log");
    setBoardSetting("PCIACCESS_EMU_SERIAL", options.serial);
    setBoardSetting("PCIACCESS_EMU_FAIL", options.fail);
    setBoardSetting("PCIACCESS_EMU_BOARD", "");  // powered up afresh for every test
    // Each test's emulated board is a board of its own: tests running side by side, and the
    // tools on this PC, must not find it in use.
    setBoardSetting("RXLOG_LOCK_DIR", dir);
    linesSeen = 0;
}

void emulatedBoardOpen(const EmulatedBoardOptions& options) {
    prepareForBoardFaults();
    emulatedBoardPrepare(options);
    headlessOpen();
    BoardDefaults();
    OpenPcieBoard();
}

void emulatedBoardClose() {
    ClosePcieBoard();
    SetProgramDirectory(programDirectoryBefore);
    std::filesystem::current_path(workingDirectoryBefore);
    std::filesystem::remove_all(directory);
    directory.clear();
}

std::vector<std::string> emulatedBoardTrace() {
    std::vector<std::string> lines = allTraceLines();
    std::vector<std::string> fresh(
        lines.begin() + static_cast<long>(std::min(linesSeen, lines.size())), lines.end());
    linesSeen = lines.size();
    return fresh;
}

std::vector<std::string> emulatedBoardAccesses() {
    std::vector<std::string> accesses;
    for (const std::string& line : emulatedBoardTrace()) {
        if (line.rfind("R ", 0) == 0 || line.rfind("W ", 0) == 0) accesses.push_back(line);
    }
    return accesses;
}
