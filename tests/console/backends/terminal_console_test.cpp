#include "toolkit/console/backends/terminal_console.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/console/backends/pty_terminal.h"
#include "tests/under_valgrind.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"

namespace {

const std::string EnterScreen = "\x1b[?1049h\x1b[?7l\x1b=";
const std::string LeaveScreen = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?7h\x1b>\x1b[?1049l";
const std::string ResetPalette = "\x1b]104\x07";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reads the terminal until part has come (or a second has passed); returns all read.
std::string readUntil(const PtyTerminal& pty, const std::string& part) {
    std::string text;
    for (int i = 0; i < 50 && !contains(text, part); ++i)
        text += ptyRead(pty, 20);
    return text;
}

bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

class TerminalConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        consoleReset();
        pty = ptyAttach(80, 25);
        tcgetattr(STDIN_FILENO, &cooked);
    }
    void TearDown() override {
        terminalConsoleClose();
        ptyDetach(pty);
    }
    // Opens the console and reads its first full paint.
    std::string open() {
        terminalConsoleOpen("console_test");
        return readUntil(pty, "\x1b[?2026l");
    }
    PtyTerminal pty;
    termios cooked{};
};

TEST_F(TerminalConsoleTest, OpenTakesTheTerminalAndCloseGivesItBack) {
    std::string paint = open();
    EXPECT_EQ(paint.rfind(EnterScreen, 0), 0u);
    EXPECT_TRUE(contains(paint, "\x1b[0;37;40m\x1b[2J"));  // light grey on black, nothing else
    termios raw{};
    tcgetattr(STDIN_FILENO, &raw);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
    EXPECT_TRUE(raw.c_lflag & ISIG);  // Ctrl+C and Ctrl+Z keep working
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    terminalConsoleClose();
    EXPECT_EQ(ptyRead(pty), LeaveScreen);  // the palette was not touched: no reset
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    EXPECT_TRUE(sameMode(after, cooked));
}

TEST_F(TerminalConsoleTest, SendsOnlyWhatChanged) {
    open();
    consoleLocate(3, 5);
    consolePrint("hi");
    consoleInkey();
    EXPECT_EQ(ptyRead(pty), "\x1b[3;5Hhi");
    consoleInkey();
    // The beep is the marker: anything the second look at the keys sent comes before it.
    consoleBeep();
    EXPECT_EQ(readUntil(pty, "\a"), "\a");
}

TEST_F(TerminalConsoleTest, PaletteChangesAreResetAtClose) {
    open();
    terminalSetPalette(1, 255, 128, 0);
    EXPECT_EQ(ptyRead(pty), "\x1b]4;4;rgb:ff/80/00\x1b\\");  // console blue is index 4
    consoleSetPalette(14, 1, 2, 300);
    EXPECT_EQ(ptyRead(pty), "\x1b]4;11;rgb:01/02/ff\x1b\\");
    terminalConsoleClose();
    EXPECT_EQ(ptyRead(pty), LeaveScreen + ResetPalette);
}

TEST_F(TerminalConsoleTest, TypedKeysArriveAsKeyStrings) {
    open();
    ptyType(pty, "\x1b[6;5~x\x1b");
    std::string key;
    WaitKey(key);
    EXPECT_EQ(key, "\xff\x76");
    WaitKey(key);
    EXPECT_EQ(key, "x");
    WaitKey(key);
    EXPECT_EQ(key, KeyEsc);
}

TEST_F(TerminalConsoleTest, SmallTerminalAsksToBeEnlargedUntilTheScreenFits) {
    consolePrint("on the screen");
    ptyResize(pty, 60, 20);
    terminalConsoleOpen("console_test");
    std::string shown = readUntil(pty, "(it is 60 x 20)");
    EXPECT_TRUE(contains(shown, "Please enlarge the terminal to 80 x 25 (it is 60 x 20)"));
    EXPECT_FALSE(contains(shown, "on the screen"));
    consoleInkey();
    consoleBeep();  // the marker: anything the next frame sent comes before it
    EXPECT_EQ(readUntil(pty, "\a"), "\a");  // asked once, not on every frame
    ptyResize(pty, 100, 30);
    raise(SIGWINCH);
    consoleInkey();
    shown = readUntil(pty, "\x1b[?2026l");
    EXPECT_TRUE(contains(shown, "\x1b[2J"));
    EXPECT_TRUE(contains(shown, "on the screen"));
}

// A terminal too small for the screen is asked to grow (keeping the columns it has beyond
// 80). This one does not: it shows the request to enlarge it, and keys typed meanwhile reach
// no screen, not even once it has been enlarged by hand. Its size was not changed, so none
// is put back at the end.
TEST_F(TerminalConsoleTest, ATerminalThatDoesNotGrowShowsTheRequestAndDropsKeys) {
    ptyResize(pty, 100, 20);
    terminalConsoleOpen("console_test");
    std::string shown = readUntil(pty, "(it is 100 x 20)");
    EXPECT_EQ(shown.find("\x1b[8;25;100t"), EnterScreen.size()) << shown;
    EXPECT_TRUE(contains(shown, "Please enlarge the terminal to 80 x 25 (it is 100 x 20)"));
    ptyType(pty, "rsq\r");
    for (int look = 0; look < 10; ++look) {
        EXPECT_EQ(consoleInkey(), "");
        usleep(10000);
    }
    ptyResize(pty, 100, 30);
    raise(SIGWINCH);
    EXPECT_EQ(consoleInkey(), "");
    readUntil(pty, "\x1b[?2026l");
    ptyType(pty, "x");
    std::string key;
    WaitKey(key);
    EXPECT_EQ(key, "x");
    terminalConsoleClose();
    EXPECT_EQ(ptyRead(pty), LeaveScreen);
}

// ---- Ways out, each in a child process on the pseudo-terminal --------------------------

int quitPipe[2];

void noteQuit() {
    (void)!write(quitPipe[1], "Q", 1);
}

// Runs the console in a child process on the pseudo-terminal: it opens the console, runs
// body and then waits for keys until it ends.
class TerminalChildTest : public TerminalConsoleTest {
  protected:
    // Starts the child and reads what it drew until its first full paint.
    template <class Body>
    void start(Body body) {
        launch(body);
        shown = readUntil(pty, "\x1b[?2026l");  // up and running
    }
    template <class Body>
    void launch(Body body) {
        ASSERT_EQ(pipe(quitPipe), 0);
        std::fflush(nullptr);
        child = fork();
        if (child == 0) {
            setpgid(0, 0);  // its own job, so that a stop signal really stops it
            close(pty.master);
            terminalConsoleOpen("console_test");
            consoleSetQuitHandler(noteQuit);
            body();
            std::string key;
            for (;;)
                WaitKey(key);
        }
        close(quitPipe[1]);
    }
    // Whether the terminal has been sent part (waiting up to a second for it).
    bool shows(const std::string& part) {
        if (!contains(shown, part)) shown += readUntil(pty, part);
        return contains(shown, part);
    }
    // The child's wait status, or -1 when it did not end within 5 seconds.
    int finish(int options = 0) {
        int status = -1;
        for (int i = 0; i < 500; ++i) {
            if (waitpid(child, &status, WNOHANG | options) == child) return status;
            usleep(10000);
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    bool quitHandlerRan() {
        char mark = 0;
        bool ran = read(quitPipe[0], &mark, 1) == 1 && mark == 'Q';
        close(quitPipe[0]);
        return ran;
    }
    pid_t child = -1;
    std::string shown;  // everything the child sent to the terminal
};

TEST_F(TerminalChildTest, TerminateSignalEndsThroughTheQuitHandler) {
    start([] {});
    kill(child, SIGTERM);
    int status = finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(quitHandlerRan());
    EXPECT_TRUE(shows(LeaveScreen));
}

// 80 x 24 is the default size of many terminals: asked to grow to 80 x 25, this one does,
// the screen is drawn, and the end gives it its 24 rows back after the shell's screen.
TEST_F(TerminalChildTest, ASmallTerminalIsAskedToGrowAndGetsItsSizeBackAtTheEnd) {
    ptyResize(pty, 80, 24);
    launch([] {});
    ASSERT_TRUE(shows("\x1b[8;25;80t")) << shown;
    ptyResize(pty, 80, 25);  // the terminal does as asked
    ASSERT_TRUE(shows("\x1b[?2026l")) << shown;
    EXPECT_FALSE(contains(shown, "enlarge"));
    kill(child, SIGTERM);
    int status = finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(shows(LeaveScreen + "\x1b[8;24;80t")) << shown;
}

// A line kept for after the end follows the terminal given back, its bytes drawn as on the
// screen.
TEST_F(TerminalChildTest, KeptLinesFollowTheTerminalGivenBack) {
    start([] {
        consolePrintKept("Cannot Map Memory \x01");
        consoleExit(0);
    });
    int status = finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // (The terminal in its own mode may turn the line feed into a carriage return and one.)
    EXPECT_TRUE(shows(LeaveScreen + "Cannot Map Memory \xe2\x98\xba\r")) << shown;
    EXPECT_EQ(shown.back(), '\n');
}

TEST_F(TerminalChildTest, HangUpEndsThroughTheQuitHandler) {
    start([] {});
    close(pty.master);  // the terminal window goes away
    pty.master = -1;
    int status = finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(quitHandlerRan());
}

// The crash goes on to the handler that was there before the console's: the
// sanitizer's in a sanitizer build (which reports and exits with status 1), otherwise
// the default action.
TEST_F(TerminalChildTest, CrashRestoresTheTerminalAndGoesOnToThePreviousHandler) {
    if (underValgrind()) GTEST_SKIP() << "memcheck reports the crash itself";
    start([] {
        // Not null: the undefined-behaviour sanitizer would end the process itself first.
        volatile int* volatile nowhere = reinterpret_cast<volatile int*>(8);
        *nowhere = 1;
    });
    int status = finish();
#ifdef __SANITIZE_ADDRESS__
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
#else
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
#endif
    EXPECT_TRUE(shows(LeaveScreen));
    EXPECT_FALSE(quitHandlerRan());
}

TEST_F(TerminalChildTest, AbortRestoresTheTerminalAndEndsAsAbort) {
    start([] { std::abort(); });
    int status = finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    EXPECT_TRUE(shows(LeaveScreen));
    EXPECT_FALSE(quitHandlerRan());
}

TEST_F(TerminalChildTest, StopGivesTheTerminalBackAndContinueRepaints) {
    if (underValgrind()) GTEST_SKIP() << "a process under Valgrind does not stop on SIGTSTP";
    start([] {});
    kill(child, SIGTSTP);
    int status = finish(WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_TRUE(shows(LeaveScreen));
    kill(child, SIGCONT);
    std::string again = readUntil(pty, "\x1b[?2026l");
    EXPECT_TRUE(contains(again, EnterScreen + "\x1b[?2026h"));
    EXPECT_TRUE(contains(again, "\x1b[2J"));
    kill(child, SIGTERM);
    status = finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
