// One save of the receive log on the emulated board (goal under 150 ms), and its two halves:
// the read-out through the register window, where every access is a page fault the access
// library serves, and the writing of "SerLog.txt" beside the executable.
//
// With --real-board the same runs go to the board the access library's settings name (the
// sysfs back end unless PCIACCESS_BACKEND says otherwise), opened as rxlog opens it: there
// every access is a load or store through the kernel's mapping of the BAR. make vm-bench runs
// it that way in the virtual machine, on a stand-in device.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/log_file.h"
#include "app/rx_menu.h"
#include "app/rx_window.h"
#include "board/board_memory.h"
#include "board/board_open.h"
#include "board/board_screen.h"
#include "tests/board/emulated_board.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/files/program_directory.h"

namespace {

constexpr uint32_t BoardWindowBytes = 0x20000;  // past the register window's data byte

bool realBoard = false;  // --real-board

// The board rxlog would open, through the library beside this program.
void openRealBoard() {
    headlessOpen();
    BoardDefaults();
    OpenPcieBoard();
}

// The emulated board as `make run` opens it, with the generator on the serial line, or the
// real board; opened once for all runs. A board that does not open fails the run.
bool boardOpen() {
    static const bool opened = [] {
        EmulatedBoardOptions options;
        options.serial = "generator";
        options.trace = false;
        try {
            if (realBoard)
                openRealBoard();
            else
                emulatedBoardOpen(options);
        } catch (const std::runtime_error&) {
            return false;  // the failure line waited for a key no one will press
        }
        rxWindowOffset = 0x350;
        return boardMem != nullptr;
    }();
    return opened;
}

const char* boardFailure() {
    return realBoard ? "the real board does not open (see PCIAccessDll.log)"
                     : "the emulated board does not open";
}

bool logFileWhole() {
    struct stat info {};
    std::string path =
        (realBoard ? ProgramDirectory() : emulatedBoardDirectory()) + "/" + LogFileName;
    return stat(path.c_str(), &info) == 0 && info.st_size == 8243;
}

void saveLog(benchmark::State& state) {
    uint8_t mode = ReadMode();
    for (auto _ : state)
        SaveLog(mode);
    if (!logFileWhole()) state.SkipWithError("SerLog.txt is not the 8243 bytes of a save");
}

// The whole save, as the menu's S key runs it.
void BM_SaveLog(benchmark::State& state) {
    if (!boardOpen()) return state.SkipWithError(boardFailure());
    saveLog(state);
}
BENCHMARK(BM_SaveLog)->Unit(benchmark::kMillisecond);

// The register half: BeginReadOut, the 8192 data-byte reads and EndReadOut.
void BM_SaveLogReadOut(benchmark::State& state) {
    if (!boardOpen()) return state.SkipWithError(boardFailure());
    uint8_t mode = ReadMode();
    for (auto _ : state) {
        BeginReadOut(mode);
        for (int i = 0; i < LogBytes; ++i)
            benchmark::DoNotOptimize(ReadLogByte());
        EndReadOut(mode);
    }
    state.SetItemsProcessed(state.iterations() * LogBytes);
}
BENCHMARK(BM_SaveLogReadOut)->Unit(benchmark::kMillisecond);

// The file half: the same save with the register window in plain memory, where an access
// costs next to nothing, so what remains is the header, the file writes, the flush to disk
// and the rename.
void BM_SaveLogFileWriting(benchmark::State& state) {
    if (!boardOpen()) return state.SkipWithError(boardFailure());
    std::vector<uint8_t> plainWindow(BoardWindowBytes);
    uint8_t* board = boardMem;
    boardMem = plainWindow.data();
    saveLog(state);
    boardMem = board;
}
BENCHMARK(BM_SaveLogFileWriting)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--real-board") != 0) continue;
        realBoard = true;
        std::copy(argv + i + 1, argv + argc + 1, argv + i);
        --argc;
        break;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("board", realBoard ? "real (access library settings)" : "emulated");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (boardMem && realBoard) ClosePcieBoard();
    if (boardMem && !realBoard) emulatedBoardClose();
    return 0;
}
