#pragma once
// rxlog in a real terminal against the emulated board, for the end-to-end tests: the tool
// runs from a copy in a directory of its own, where it keeps "SerLog.txt", beside the access
// library; the emulator's serial line, trace and log are files in the test's directory.
//
// RxlogTest runs the Linux programs of this build (any of them: `tool`). Its virtual members
// are what differs on another platform (WindowsToolTest, windows_tool_fixture.h: the Windows
// build under Wine), so that a test written against them runs unchanged on either. A test
// source shared by both platforms names its fixture PlatformTest (platform_test.h), which the
// Linux program of that source finds in linux/ and the Windows program in windows/
// (rxlog_e2e_test_on_both in CMakeLists.txt).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"

// The menu's rows 1 to 10 right after start-up.
extern const std::vector<std::string> RxlogMenuRows;

class RxlogTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the test's directory.
    std::string path(const std::string& name) const { return directory + "/" + name; }
    // A file beside the tool ("SerLog.txt", the access library).
    std::string toolPath(const std::string& name) const { return toolDirectory + "/" + name; }
    void writeFile(const std::string& file, const std::string& content);
    // The program the test runs, by its name in the build ("rxlog", "boardtool",
    // "console_check"), and its arguments (words for /bin/sh).
    std::string tool = "rxlog";
    std::string toolArguments;
    // A program's file name on the platform.
    virtual std::string programFile(const std::string& program) const { return program; }

    // Copies the tool and links the access library into where, and runs it from there.
    virtual void installToolIn(const std::string& where);
    // The access library's file name beside the tool.
    virtual std::string libraryName() const { return "libPCIAccessDll.so"; }
    // Puts in the access library's place: "none" nothing, "not-a-library" a text file, else
    // the stand-in of that name (a build of it that lacks a function).
    virtual void placeLibrary(const std::string& stand);
    // Copies another program of the build beside the tool (rxlogctl, boardtool).
    virtual void installBeside(const std::string& program);
    // The shell words that run that copy.
    virtual std::string besideCommand(const std::string& program) const {
        return shellQuote(toolPath(program));
    }
    // A file of the test's as the tools name it (in arguments and the environment).
    virtual std::string hostPath(const std::string& file) const { return file; }
    // Whether the tools draw on the terminal's alternate screen, the shell's screen left
    // alone beneath it.
    virtual bool drawsOnTheAlternateScreen() const { return true; }
    // The line end of the system's text files.
    virtual std::string lineEnd() const { return "\n"; }
    // The system's text of a reason for a failure, given Linux's text of it.
    virtual std::string systemReason(const std::string& linuxText) const { return linuxText; }

    // Starts the tool in a terminal of columns x rows; `environment` adds or overrides the
    // emulator's settings.
    virtual void start(const std::string& environment = "", int columns = 80, int rows = 25);
    virtual void startAtMenu(const std::string& environment = "");
    // Types a mode at the M prompt and waits for the menu to show it.
    void enterMode(const std::string& hexText);

    std::vector<std::string> trace();
    // Whether the trace holds these lines one after another.
    bool traceHas(const std::vector<std::string>& run);
    bool waitForTrace(const std::vector<std::string>& run);
    // The last value written to the mode register.
    std::string lastModeWrite();
    // The trace ends as the tool's quit path ends: the board memory unmapped, then the
    // library closed.
    void expectTraceEndsWithTheBoardReleased();

    // The tool has ended with status 0 and left the terminal as the shell had it.
    void expectEndedAndRestored();
    // The same, and the screen the tool found given back, but for the lines it keeps for after
    // its end (a start-up failure's). On Linux those stay on the terminal's normal screen
    // (rxlog_terminal_e2e_test.cpp holds them there).
    virtual void expectEndedAndGivenBack(const std::vector<std::string>& keptLines = {});

    std::string directory;
    std::string toolDirectory;
    std::unique_ptr<TmuxSession> session;
};
