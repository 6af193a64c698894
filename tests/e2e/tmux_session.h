#pragma once
// Runs a program in a real terminal for end-to-end tests: a tmux session of its own on a
// private server, detached, exactly columns x rows (80 x 25 unless asked otherwise),
// with no status line and tmux's Esc delay off, so keys reach the program as a
// terminal sends them.
//
// Typical use:
//
//     TmuxSession session(shellQuote(tool) + " 2>errors.txt", "stty -a > mode.txt");
//     ASSERT_TRUE(session.waitForText("Receive logging"));
//     session.sendText("12ab");
//     session.sendKeys({"C-PageDown", "F10"});
//     ASSERT_TRUE(session.waitForAfterCommand());
//     EXPECT_TRUE(session.cursor().visible);
//     session.releasePane();
//     ASSERT_TRUE(session.waitForExit());
//     EXPECT_EQ(session.exitState().status, 0);
//
// The session and its server are killed when the TmuxSession goes away, also when the
// test failed half-way. Waits poll the pane every 20 ms up to a timeout; they return
// false instead of failing, so the test says what it waited for. RXLOG_TEST_TIME_SCALE
// stretches every timeout for a slow machine.
#include <functional>
#include <string>
#include <vector>

// One cell of the pane: its text (one UTF-8 character) and its colours as terminal
// colour indexes (0..15 in the terminal's ANSI order: 1 red, 2 green, 4 blue, 8 bright;
// 16..255 the extended colours; -1 the terminal's default colour).
struct TmuxCell {
    std::string text;
    int foreground;
    int background;
};

// The terminal colour index each of the PC's sixteen colours is shown in, named after the PC
// colour: the PC's yellow (14) is the terminal's bright yellow, index 11.
namespace TerminalColour {
inline constexpr int Black = 0;
inline constexpr int Red = 1;
inline constexpr int Green = 2;
inline constexpr int Brown = 3;
inline constexpr int Blue = 4;
inline constexpr int Magenta = 5;
inline constexpr int Cyan = 6;
inline constexpr int LightGrey = 7;
inline constexpr int DarkGrey = 8;
inline constexpr int LightRed = 9;
inline constexpr int LightGreen = 10;
inline constexpr int Yellow = 11;
inline constexpr int LightBlue = 12;
inline constexpr int LightMagenta = 13;
inline constexpr int LightCyan = 14;
inline constexpr int White = 15;
}  // namespace TerminalColour

struct TmuxCursor {
    int column;  // 1-based
    int row;     // 1-based
    bool visible;
    bool alternateScreen;  // the program is on the terminal's alternate screen
};

struct TmuxExit {
    bool ended;  // the pane's program (with its after-command) has ended
    int status;  // its exit status; 128 + n when the program died of signal n
};

class TmuxSession {
  public:
    static constexpr int DefaultTimeoutMs = 10000;

    // Starts command (a /bin/sh command line) in the pane. Without an afterCommand, the
    // command is the pane's process (see programPid). With one, that runs in the same
    // pane once the command has ended, whichever way it ended (Ctrl+C and Ctrl+Backslash
    // included); then the pane holds (see waitForAfterCommand) until releasePane, and
    // its exit status is the command's. Ctrl+Z needs a shell with job control: start
    // "sh -i" and type the command line instead.
    explicit TmuxSession(const std::string& command, const std::string& afterCommand = "",
                         int columns = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by tmux name, each sent as the terminal sends it: "Up", "C-PageDown", "S-F3",
    // "F11", "BTab", "M-a", "C-a", "Escape", "Enter", "C-c", "C-\\", "C-z".
    void sendKeys(const std::vector<std::string>& keyNames);
    // Text typed as it is (no key names), UTF-8 included.
    void sendText(const std::string& text);

    // The pane's rows as text (UTF-8), trailing blanks removed; line(1) is the top row.
    std::vector<std::string> lines();
    std::string line(int row);
    // All rows joined with line feeds.
    std::string text();
    // The pane's cells with their colours, rows x columns.
    std::vector<std::vector<TmuxCell>> cells();
    TmuxCursor cursor();

    bool waitForText(const std::string& text, int timeoutMs = DefaultTimeoutMs);
    bool waitForLine(int row, const std::string& text, int timeoutMs = DefaultTimeoutMs);
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = DefaultTimeoutMs);

    // Waits until the after-command has run. The pane then still shows the terminal as
    // the program left it: cursor and screen mode can be read (tmux hides the cursor of
    // a pane whose process has ended).
    bool waitForAfterCommand(int timeoutMs = DefaultTimeoutMs);
    // With an after-command: the command's exit status once it has ended, else -1.
    int commandStatus();
    // Lets the held pane end (it waits for a line: the terminal must be in cooked mode).
    void releasePane();
    // After waitForAfterCommand, with recordTerminalModes(modesPath) as the after-command:
    // what the program left on the terminal that a shell does not want, each cooked mode
    // that is off (see missingCookedModes), "cursor hidden" and "alternate screen".
    // Empty when the terminal is back as the shell had it.
    std::vector<std::string> terminalLeftWrong(const std::string& modesPath);

    // Without an after-command the status is tmux's, which it does not always learn: a test
    // that needs the program's status gives an after-command (":" will do).
    TmuxExit exitState();
    bool waitForExit(int timeoutMs = DefaultTimeoutMs);

    // The pane's process, and the program the pane runs: the pane's process itself,
    // or, with an after-command or an interactive shell, its first child.
    int panePid();
    int programPid();

    void resize(int columns, int rows);
    // Kills the session as closing the terminal window would: the program gets a hang-up.
    void killSession();

    // Any other tmux command on this session's server; returns what it printed.
    std::string tmux(const std::vector<std::string>& arguments);
    // The session's target for tmux commands.
    const std::string& target() const { return target_; }

  private:
    std::string afterMark() const;

    std::string socket_;
    std::string directory_;  // holds the tmux configuration and the after-command's mark
    std::string target_ = "e2e";
};

// Whether no process of this id is running any more (gone, or only a zombie left).
bool processGone(int pid);

// A fresh directory for a test's files under the system's temporary directory.
std::string makeTestDirectory();

// The whole content of a file, or the empty string.
std::string readFile(const std::string& path);

// An after-command that writes the pane's terminal modes (`stty -a`) to path.
std::string recordTerminalModes(const std::string& path);

// The modes a shell's cooked terminal has (icanon, echo, isig, icrnl, opost, ixon) that a
// `stty -a` listing shows switched off or does not show.
std::vector<std::string> missingCookedModes(const std::string& sttyListing);

// A text between single quotes for /bin/sh.
std::string shellQuote(const std::string& text);
