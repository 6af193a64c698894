#include "tests/board/emulated_board.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "board/board_open.h"
#include "toolkit/console/headless_console.h"
#include "toolkit/console/program_directory.h"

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

// The board's register window is served from a SIGSEGV handler, which runs on the thread's
// alternate signal stack when there is one. The tool has one (the terminal back end sets it
// up); the headless console does not, so the tests get one too. Under Valgrind a fault in
// SaveLog, below its log buffer, could not get its signal frame onto the main stack.
void giveSignalsAStack() {
    alignas(16) static char signalStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = signalStack;
    stack.ss_size = sizeof signalStack;
    sigaltstack(&stack, nullptr);
}

}  // namespace

std::string emulatedBoardDirectory() {
    // The test program's own directory, where the access library was built.
    static const std::string buildDirectory = ProgramDirectory();
    if (directory.empty()) {
        char pattern[] = "/tmp/rxlog_board_XXXXXX";
        directory = mkdtemp(pattern);
        programDirectoryBefore = ProgramDirectory();
        workingDirectoryBefore = std::filesystem::current_path();
        // The tool's directory for this test: its files go here, and the library is here.
        std::filesystem::create_symlink(buildDirectory + "/libPCIAccessDll.so",
                                        directory + "/libPCIAccessDll.so");
        SetProgramDirectory(directory);
    }
    return directory;
}

void emulatedBoardPrepare(const EmulatedBoardOptions& options) {
    std::string dir = emulatedBoardDirectory();
    std::filesystem::remove(dir + "/trace");
    setenv("PCIACCESS_BACKEND", "emulator", 1);
    setenv("PCIACCESS_EMU_TRACE", options.trace ? (dir + "/trace").c_str() : "", 1);
    setenv("PCIACCESS_LOG", (dir + "/PCIAccessDll.log").c_str(), 1);
    setenv("PCIACCESS_EMU_SERIAL", options.serial.c_str(), 1);
    setenv("PCIACCESS_EMU_FAIL", options.fail.c_str(), 1);
    // Each test's emulated board is a board of its own: tests running side by side, and the
    // tools on this PC, must not find it in use.
    setenv("RXLOG_LOCK_DIR", dir.c_str(), 1);
    linesSeen = 0;
}

void emulatedBoardOpen(const EmulatedBoardOptions& options) {
    giveSignalsAStack();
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
