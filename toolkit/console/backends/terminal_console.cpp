#include "toolkit/console/backends/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/console/backends/screen_render.h"
#include "toolkit/console/console.h"
#include "toolkit/console/keys/key_decoder.h"
#include "toolkit/console/system_console.h"
#include "toolkit/text/code_page_437.h"

namespace {

// Everything the console changes on the terminal, undone in one write. Synchronized
// output is ended first in case the program stopped in the middle of a frame.
constexpr char LeaveScreen[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?7h\x1b>\x1b[?1049l";
constexpr char ResetPalette[] = "\x1b]104\x07";
// The alternate screen keeps the shell's screen intact; autowrap off lets the
// bottom-right cell be written without a scroll; the keypad in application mode sends
// keypad Enter as ESC O M, told apart from the line feed of Ctrl+Enter.
constexpr char EnterScreen[] = "\x1b[?1049h\x1b[?7l\x1b=";
constexpr char Bell[] = "\a";
constexpr int ReadChunk = 4096;
// How long a terminal asked to grow is given to do it, and how often it is looked at.
constexpr int GrowWaitMs = 500;
constexpr int GrowLookMs = 10;
constexpr int QuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// How long the program's own quit path is given after a quit signal before the signal ends
// the process where it stands: a program held in a file operation (a FIFO nobody writes, a
// network disk gone away) never reaches the console's next poll.
constexpr unsigned QuitGraceSeconds = 5;
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The crash handler runs here, so a stack overflow can still restore the terminal.
constexpr size_t CrashStackBytes = 64 * 1024;

int inFd = STDIN_FILENO;
int outFd = STDOUT_FILENO;
termios cookedMode;
termios rawMode;
bool opened = false;
bool processHooksInstalled = false;
ScreenView view;
KeyDecoder decoder;
int terminalColumns = ConsoleMaxColumns;
int terminalRows = ConsoleMaxRows;
bool enlargeRequestShown = false;
int palette[16];  // red * 65536 + green * 256 + blue as set, or -1

// Shared with the signal handlers.
volatile std::sig_atomic_t rawActive = 0;       // the terminal is in the console's mode
volatile std::sig_atomic_t paletteChanged = 0;  // the palette needs a reset at the end
volatile std::sig_atomic_t quitting = 0;        // the program is on its way out
volatile std::sig_atomic_t quitSignal = 0;      // the quit signal that started it, or 0
volatile std::sig_atomic_t wakeUp = 0;          // the next wait returns at once
volatile std::sig_atomic_t resumed = 0;         // continued after a stop
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stops = 0;
// The window operation that gives the terminal back the size it had before the console
// asked it to grow; written before it is needed, so a crash can still send it.
char sizePutBack[32];
volatile std::sig_atomic_t sizePutBackLength = 0;  // 0: the size was not changed
struct sigaction previousCrashAction[std::size(CrashSignals)];
alignas(16) char crashStack[CrashStackBytes];

// Async-signal-safe. A frame cut short by a stop is dropped: the whole screen is
// repainted on resume anyway, and the rest must not land on the shell's screen.
void writeAll(const char* data, size_t size) {
    const std::sig_atomic_t stopsBefore = stops;
    while (size > 0 && stops == stopsBefore) {
        ssize_t written = write(outFd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void writeText(const std::string& text) {
    writeAll(text.data(), text.size());
}

// Async-signal-safe.
void restoreTerminal() {
    if (!rawActive) return;
    rawActive = 0;
    writeAll(LeaveScreen, sizeof LeaveScreen - 1);
    if (paletteChanged) writeAll(ResetPalette, sizeof ResetPalette - 1);
    tcsetattr(inFd, TCSAFLUSH, &cookedMode);
}

// Async-signal-safe; once.
void putBackSize() {
    const size_t length = static_cast<size_t>(sizePutBackLength);
    sizePutBackLength = 0;
    writeAll(sizePutBack, length);
}

// Async-signal-safe.
void setAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Raw keys, but Ctrl+C, Ctrl+Z and Ctrl+\ keep their meaning.
termios makeRaw(termios mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

void readSize() {
    winsize size{};
    bool known = ioctl(inFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    terminalColumns = known ? size.ws_col : ConsoleMaxColumns;
    terminalRows = known ? size.ws_row : ConsoleMaxRows;
    enlargeRequestShown = false;
    screenViewForget(view);
}

void sendPalette(int colour) {
    int rgb = palette[colour];
    char text[48];
    int length =
        std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\",
                      terminalColourIndex(colour), rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
    writeAll(text, static_cast<size_t>(length));
}

void enterTerminal() {
    rawActive = 1;
    tcsetattr(inFd, TCSAFLUSH, &rawMode);
    writeAll(EnterScreen, sizeof EnterScreen - 1);
    for (int colour = 0; colour < 16; ++colour) {
        if (palette[colour] >= 0) sendPalette(colour);
    }
}

// What the signal handlers left to do on the program's own path.
void serviceSignals() {
    if (resumed) {
        resumed = 0;
        if (!rawActive) enterTerminal();
        readSize();  // the terminal may have changed size while the program was stopped
    }
    if (resized) {
        resized = 0;
        readSize();
    }
}

// Asks the console once for the end; the wait in progress (or the next) is cut short so
// the console sees the request at once.
void requestQuit() {
    if (quitting) return;
    quitting = 1;
    wakeUp = 1;
    consoleRequestQuit();
}

// ---- Signal handlers --------------------------------------------------------------------

// Ctrl+C, kill, hang-up, Ctrl+\: the console runs the program's quit handler and ends
// the process at its next poll or wait.
void onQuitSignal(int signal) {
    if (!quitting) {
        quitSignal = signal;
        alarm(QuitGraceSeconds);
    }
    requestQuit();
}

// The quit path did not end the program in time: the terminal is given back and the quit
// signal ends the process as it would without the console.
void onQuitGraceOver(int) {
    restoreTerminal();
    putBackSize();
    setAction(quitSignal, SIG_DFL);
    raise(quitSignal);
    _exit(128 + quitSignal);
}

// Ctrl+Z: hand the terminal back in its own mode, stop; the next poll or frame after
// SIGCONT takes it over again and repaints.
void onStopSignal(int) {
    int savedErrno = errno;
    restoreTerminal();
    stops = stops + 1;
    setAction(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here until continued
    setAction(SIGTSTP, onStopSignal);
    resumed = 1;  // also when the stop was refused (an orphaned process group)
    errno = savedErrno;
}

void onContinueSignal(int) {
    resumed = 1;
}

void onResizeSignal(int) {
    resized = 1;
}

// A crash restores the terminal, then goes on as it would have without the console: to
// the handler that was there before (a sanitizer's, for instance) or to the default
// action, which ends the process once this handler returns.
void onCrashSignal(int signal, siginfo_t* info, void* context) {
    restoreTerminal();
    putBackSize();
    for (size_t i = 0; i < std::size(CrashSignals); ++i) {
        if (CrashSignals[i] != signal) continue;
        const struct sigaction& previous = previousCrashAction[i];
        if (previous.sa_flags & SA_SIGINFO) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
        if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
            return;
        }
    }
    setAction(signal, SIG_DFL);
    raise(signal);
}

void installCrashHandlers() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t crash{};
        crash.ss_sp = crashStack;
        crash.ss_size = sizeof crashStack;
        sigaltstack(&crash, nullptr);
    }
    for (size_t i = 0; i < std::size(CrashSignals); ++i) {
        struct sigaction action {};
        action.sa_sigaction = onCrashSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(CrashSignals[i], &action, &previousCrashAction[i]);
    }
}

// Once per process, for the rest of its life (a second install would save the console's
// own crash handler as the one to chain to).
void installProcessHooks() {
    if (processHooksInstalled) return;
    processHooksInstalled = true;
    std::atexit(terminalConsoleClose);
    for (int signal : QuitSignals)
        setAction(signal, onQuitSignal);
    setAction(SIGALRM, onQuitGraceOver);
    setAction(SIGTSTP, onStopSignal);
    setAction(SIGCONT, onContinueSignal);
    setAction(SIGWINCH, onResizeSignal);
    installCrashHandlers();
}

// ---- The back end -----------------------------------------------------------------------

bool screenFits(const ConsoleScreen& screen) {
    return terminalColumns >= screen.columns && terminalRows >= screen.rows;
}

void showEnlargeRequest(const ConsoleScreen& screen) {
    if (enlargeRequestShown) return;
    enlargeRequestShown = true;
    writeText("\x1b[0m\x1b[2J\x1b[H" +
              consoleEnlargeRequest(screen, terminalColumns, terminalRows));
    screenViewForget(view);
}

void terminalPresent(const ConsoleScreen& screen) {
    if (!opened) return;
    serviceSignals();
    if (!screenFits(screen)) {
        showEnlargeRequest(screen);
        return;
    }
    enlargeRequestShown = false;
    writeText(screenRender(view, screen));
}

int64_t terminalNowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads what is waiting without blocking. End of input or an error on the terminal is a
// hang-up: the program ends as on SIGHUP instead of polling a dead terminal.
void readInput(int64_t now) {
    char buffer[ReadChunk];
    for (;;) {
        pollfd waiting{inFd, POLLIN, 0};
        if (poll(&waiting, 1, 0) <= 0) return;
        if (!(waiting.revents & POLLIN)) {
            requestQuit();
            return;
        }
        ssize_t got = read(inFd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (got <= 0) {
            requestQuit();
            return;
        }
        keyDecoderFeed(decoder, std::string(buffer, static_cast<size_t>(got)), now);
        if (got < ReadChunk) return;
    }
}

void terminalPollInput() {
    if (!opened) return;
    serviceSignals();
    int64_t now = terminalNowMs();
    readInput(now);
    std::vector<int> keys;
    keyDecoderTake(decoder, now, keys);
    // While the screen cannot be shown a key would act on a screen nobody sees: it is
    // dropped. Ctrl+C and the other ending signals still end the program.
    if (!screenFits(consoleScreen())) return;
    for (int key : keys)
        consoleQueueKey(key);
}

void terminalSleepMs(int ms) {
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (!wakeUp && nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    wakeUp = 0;
}

void terminalBeep() {
    writeAll(Bell, sizeof Bell - 1);
}

// The xterm window operation that asks for a text area of columns x rows.
std::string resizeRequest(int columns, int rows) {
    return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

// A terminal smaller than the screen (80 x 24 is the default size of many) is asked to grow,
// which xterm and the VTE-based terminals do when allowed, and given a moment to do it; the
// size it had is put back at the end. One that does not grow shows the enlarge request.
void growToFit(const ConsoleScreen& screen) {
    if (screenFits(screen)) return;
    const int columns = terminalColumns;
    const int rows = terminalRows;
    writeText(resizeRequest(std::max(columns, screen.columns), std::max(rows, screen.rows)));
    for (int waited = 0; waited < GrowWaitMs && !quitting && !screenFits(screen);
         waited += GrowLookMs) {
        terminalSleepMs(GrowLookMs);
        readSize();
    }
    if (terminalColumns == columns && terminalRows == rows) return;
    const std::string putBack = resizeRequest(columns, rows);
    sizePutBackLength =
        static_cast<std::sig_atomic_t>(putBack.copy(sizePutBack, sizeof sizePutBack));
}

void terminalShowAfterClose(const std::string& line) {
    std::string shown;
    for (char byte : line)
        shown += cp437Glyph(static_cast<uint8_t>(byte));
    writeText(shown + "\r\n");
}

}  // namespace

void terminalSetPalette(int colour, int red, int green, int blue) {
    auto component = [](int value) { return std::clamp(value, 0, 255); };
    int number = colour & 15;
    palette[number] = component(red) << 16 | component(green) << 8 | component(blue);
    paletteChanged = 1;
    if (rawActive) sendPalette(number);
}

void terminalConsoleClose() {
    restoreTerminal();
    putBackSize();
    opened = false;
}

void terminalConsoleOpen(const std::string& programName) {
    if (!isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "%s: standard input is not a terminal\n", programName.c_str());
        std::exit(1);
    }
    // The screen goes to the terminal the keys come from, even with standard output
    // redirected; through standard output only when that terminal is open for reading
    // alone.
    inFd = STDIN_FILENO;
    outFd = (fcntl(inFd, F_GETFL) & O_ACCMODE) == O_RDWR ? inFd : STDOUT_FILENO;
    tcgetattr(inFd, &cookedMode);
    rawMode = makeRaw(cookedMode);
    std::fill(std::begin(palette), std::end(palette), -1);
    paletteChanged = 0;
    decoder = KeyDecoder{};
    quitting = 0;
    wakeUp = 0;
    installProcessHooks();
    consoleUseBackend({terminalPresent, terminalPollInput, terminalNowMs, terminalSleepMs,
                       terminalBeep, terminalSetPalette, terminalConsoleClose,
                       terminalShowAfterClose});
    opened = true;
    enterTerminal();
    readSize();
    growToFit(consoleScreen());
    terminalPresent(consoleScreen());
}

void SystemConsoleOpen(const std::string& programName) {
    terminalConsoleOpen(programName);
}
