// The Windows build's measurements (Google Benchmark has no MinGW build here), run under Wine
// in a console by make bench-windows:
//
//     windows_perf_suite <results file>
//
// - one log save on our emulator DLL, as the menu's S key runs it (goal under 150 ms);
// - the console cells the Win32 console back end writes for one viewer PgDn through the
//   longest log, against the cells that changed on the screen (goal: no more).
// The results go to the file as a Markdown table.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/log_file.h"
#include "app/rx_menu.h"
#include "app/rx_window.h"
#include "bench/console/bench_log.h"
#include "board/board_memory.h"
#include "board/board_open.h"
#include "board/board_screen.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/backends/win32_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/system_console.h"
#include "toolkit/files/program_directory.h"
#include "toolkit/viewer/text_viewer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Saves = 30;
constexpr int PageKeys = 20;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- One save on the emulated board -------------------------------------------------------

struct SaveTimes {
    double median;
    double slowest;
    double readOutMedian;  // the register half: every access a fault the DLL serves
};

template <typename Run>
std::vector<double> sortedTimes(Run run) {
    std::vector<double> times;
    for (int i = 0; i < Saves; ++i) {
        Clock::time_point start = Clock::now();
        run();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    return times;
}

SaveTimes measureSave(const fs::path& directory) {
    fs::copy_file(fs::path(ProgramDirectory()) / "emulator" / "PCIAccessDll.dll",
                  directory / "PCIAccessDll.dll");
    SetProgramDirectory(directory.string());
    _putenv_s("PCIACCESS_BACKEND", "emulator");
    _putenv_s("PCIACCESS_EMU_SERIAL", "generator");
    _putenv_s("PCIACCESS_EMU_TRACE", "");
    _putenv_s("PCIACCESS_LOG", (directory / "PCIAccessDll.log").string().c_str());
    headlessOpen();
    BoardDefaults();
    OpenPcieBoard();
    rxWindowOffset = 0x350;
    uint8_t mode = ReadMode();
    SaveLog(mode);  // the file system's first touch is not the save's cost
    std::vector<double> saves = sortedTimes([&] { SaveLog(mode); });
    std::vector<double> readOuts = sortedTimes([&] {
        BeginReadOut(mode);
        for (int i = 0; i < LogBytes; ++i)
            ReadLogByte();
        EndReadOut(mode);
    });
    ClosePcieBoard();
    if (fs::file_size(directory / LogFileName) != 8243)
        throw std::runtime_error("SerLog.txt is not the 8243 bytes of a save");
    return {saves[saves.size() / 2], saves.back(), readOuts[readOuts.size() / 2]};
}

// ---- Cells per viewer PgDn ------------------------------------------------------------------

using Screen = std::vector<ConsoleCell>;

Screen screenNow() {
    const ConsoleScreen& screen = consoleScreen();
    return Screen(&screen.cells[0][0], &screen.cells[0][0] + ConsoleMaxRows * ConsoleMaxColumns);
}

int64_t changedCells(const Screen& before, const Screen& after) {
    int64_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += before[i].ch != after[i].ch || before[i].attr != after[i].attr;
    return changed;
}

// The screens the viewer leaves after 0, 1, ... PageKeys presses of PgDn: Esc returns without
// drawing, so each is the page after that many presses.
int64_t cellsChangedByPgDn(const std::string& log) {
    int64_t changed = 0;
    Screen previous;
    for (int presses = 0; presses <= PageKeys; ++presses) {
        headlessOpen();
        for (int i = 0; i < presses; ++i)
            headlessKey(KeyPgDn);
        headlessKey(KeyEsc);
        ViewTextFile(log);
        Screen screen = screenNow();
        if (presses > 0) changed += changedCells(previous, screen);
        previous = screen;
    }
    return changed;
}

// Puts key events into the console's own input, as if typed.
void typeKeys(WORD virtualKey, int times) {
    std::vector<INPUT_RECORD> records;
    for (int i = 0; i < times; ++i) {
        for (BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD record{};
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.bKeyDown = down;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
            record.Event.KeyEvent.uChar.UnicodeChar = virtualKey == VK_ESCAPE ? 27 : 0;
            record.Event.KeyEvent.dwControlKeyState = virtualKey == VK_ESCAPE ? 0 : ENHANCED_KEY;
            records.push_back(record);
        }
    }
    DWORD written = 0;
    if (!WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), records.data(),
                            static_cast<DWORD>(records.size()), &written) ||
        written != records.size())
        throw std::runtime_error("the console takes no key events");
}

struct ConsoleFigures {
    int64_t written;
    double msPerKey;
};

// The viewer once with Esc alone, then again with PgDn pressed PageKeys times: the second
// view opens on the page the first left, so everything it writes is the keys' doing.
ConsoleFigures cellsWrittenByPgDn(const std::string& log) {
    SystemConsoleOpen("windows_perf_suite");
    typeKeys(VK_ESCAPE, 1);
    ViewTextFile(log);
    int64_t before = win32ConsoleCellsWritten();
    typeKeys(VK_NEXT, PageKeys);
    typeKeys(VK_ESCAPE, 1);
    Clock::time_point start = Clock::now();
    ViewTextFile(log);
    double ms = msSince(start);
    ConsoleFigures figures{win32ConsoleCellsWritten() - before, ms / PageKeys};
    win32ConsoleClose();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_perf_suite <results file>\n");
        return 2;
    }
    fs::path directory =
        fs::temp_directory_path() / ("rxlog-windows-perf-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(directory);
    try {
        SaveTimes save = measureSave(directory);
        std::string log = (directory / "SerLog.txt").string();
        writeBenchLog(log, ViewerFileLines);
        int64_t changed = cellsChangedByPgDn(log);
        ConsoleFigures console = cellsWrittenByPgDn(log);
        FILE* out = std::fopen(argv[1], "wb");
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
        std::fprintf(out, "| Measurement (Windows build under Wine) | Result | Goal |\n");
        std::fprintf(out, "|---|---|---|\n");
        std::fprintf(out,
                     "| One log save on our emulator DLL (median of %d, slowest) | %.1f ms, %.1f "
                     "ms | under 150 ms |\n",
                     Saves, save.median, save.slowest);
        std::fprintf(out,
                     "| Console cells written per viewer PgDn (cells that changed) | %.0f (%.0f) | "
                     "no more than changed |\n",
                     static_cast<double>(console.written) / PageKeys,
                     static_cast<double>(changed) / PageKeys);
        std::fprintf(out, "| The save's register read-out alone (median) | %.1f ms | |\n",
                     save.readOutMedian);
        std::fprintf(out, "| Viewer PgDn, key to screen written | %.2f ms | |\n", console.msPerKey);
        std::fclose(out);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "windows_perf_suite: %s\n", failure.what());
        return 1;
    }
    // The save made the directory current, which keeps Windows from removing it.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(directory);
    return 0;
}
