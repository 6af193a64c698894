#pragma once
// The Windows build's tools (make windows) under Wine in a real terminal, against our
// emulator DLL, for the end-to-end tests. The tool runs from a copy in the test's directory
// beside a copy of the DLL, started by console_witness (console_witness_windows.cpp), which
// records the Windows console before the tool starts and after it ends. Windows sees the
// test's directory on drive Z:, where Wine puts the Linux root.
#include <string>
#include <vector>

#include "tests/e2e/rxlog_fixture.h"

// The Windows build whose programs the tests run: build/windows-x64, or the build that
// RXLOG_WINDOWS_BUILD names (make windows-test runs the tests once more on build/windows-x86).
const std::string& windowsBuild();
// Whether this machine can run that build's programs: not a 32-bit build where the kernel runs
// 64-bit programs only. Where it cannot, the tests skip themselves with CannotRunHereReason.
bool windowsBuildRunsHere();
// Whether this machine can run that Windows program (Linux path) under Wine.
bool windowsProgramRunsHere(const std::string& program);
extern const char* const CannotRunHereReason;

// The Windows path of a Linux path: "/tmp/x/a.txt" is "Z:\tmp\x\a.txt".
std::string windowsPath(const std::string& linuxPath);

class WindowsToolTest : public RxlogTest {
  protected:
    // Skips the test on a machine that cannot run the build's programs; a fixture with a
    // SetUp of its own checks windowsBuildRunsHere itself.
    void SetUp() override;
    void installToolIn(const std::string& where) override;
    std::string libraryName() const override { return "PCIAccessDll.dll"; }
    void placeLibrary(const std::string& stand) override;
    std::string programFile(const std::string& program) const override { return program + ".exe"; }
    void installBeside(const std::string& program) override;
    std::string besideCommand(const std::string& program) const override;
    std::string hostPath(const std::string& file) const override { return windowsPath(file); }
    // Wine's console draws on the pane's one screen; the witness sees what the tool gives back.
    bool drawsOnTheAlternateScreen() const override { return false; }
    std::string lineEnd() const override { return "\r\n"; }
    std::string systemReason(const std::string& linuxText) const override;
    void start(const std::string& environment = "", int columns = 80, int rows = 25) override;
    // Starts rxlog and waits until the whole menu is on the screen, the cursor on row 22: Wine
    // draws the screen in pieces, and the first key goes in once it has all of it.
    void startAtMenu(const std::string& environment = "") override;

    // The console as the witness recorded it before the tool and after it: the screen
    // buffer's size, window, cursor, colours and modes, then "text:" and its rows.
    std::string consoleBefore() const;
    std::string consoleAfter() const;
    // The part of a record before its text.
    static std::string consoleState(const std::string& record);
    // The tool has ended with status 0 and left the terminal and the Windows console as they
    // were, but for the lines it keeps for after its end (a start-up failure's), written into
    // the console below what it showed.
    void expectEndedAndGivenBack(const std::vector<std::string>& keptLines = {}) override;

    // The access library copied beside it; empty for none.
    std::string library;
};
