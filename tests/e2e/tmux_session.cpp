/*
 * Drives a program inside a tmux server of its own, so that a test can type into a real terminal
 * and read back the screen, colours, cursor and exit status. Session requests go through tmux(),
 * which starts a tmux client with runProcess and returns its output as text for the small parsers
 * here. The screen is never cached: each query captures it afresh, and the waits repeat such
 * queries until a condition holds or time runs out. When a session has an after-command, its shell
 * records the program's status in a file in the session's directory, and the status calls read
 * that file before trusting tmux.
 */
#include "tests/e2e/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// The pause between two checks of a wait; a check that asks tmux also costs a process start, so
// the real interval is longer.
constexpr int PollMs = 20;

// tmux settings for every test session: keys go straight through (no Esc delay), the
// pane stays after its program ends so its exit status and last screen can be read,
// and the whole window is the pane.
constexpr char Configuration[] =
    "set-option -g escape-time 0\n"
    "set-option -g remain-on-exit on\n"
    "set-option -g status off\n"
    "set-option -g default-shell /bin/sh\n";

// The status is the exit code, or -1 when the program was ended by a signal.
struct ProcessResult {
    int status;
    std::string output;
};

// Runs a program with arguments, without a shell; returns its exit status and output.
ProcessResult runProcess(const std::vector<std::string>& arguments) {
    int output[2];
    // Close-on-exec keeps the original pipe ends out of the child; only the copy made on its
    // standard output survives. A stray write end in a long-lived descendant would keep the read
    // loop below from seeing end of file.
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself. It is examined only after the pipe is closed,
    // so a failed start leaks no descriptor; with no child holding the write end, the read loop
    // then ends at once.
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our own write end must go before reading, or read would never report end of file.
    close(output[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    // Output is drained before waitpid: a child that fills the pipe would block forever if we
    // waited for it first. An interrupted read is simply repeated.
    while ((got = read(output[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) text.append(buffer, static_cast<size_t>(got));
    }
    close(output[0]);
    if (failed != 0) throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Blank lines inside the text are kept, so an index still matches a screen row; a final newline
// adds no extra line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// A word that is not a number becomes 0 rather than being dropped, so later values keep their
// positions.
std::vector<int> numbersOf(const std::string& text) {
    std::vector<int> numbers;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        numbers.push_back(std::atoi(word.c_str()));
    return numbers;
}

// Applies one SGR parameter list to the current colours, as tmux writes them in a
// capture: 0, 30..37, 38;5;n, 39, 40..47, 48;5;n, 49, 90..97, 100..107.
void applySgr(const std::string& parameters, int& foreground, int& background) {
    // An empty field counts as 0, and so does an empty list: the sequence ESC[m is a full reset.
    std::vector<int> codes;
    std::istringstream stream(parameters);
    for (std::string code; std::getline(stream, code, ';');)
        codes.push_back(code.empty() ? 0 : std::atoi(code.c_str()));
    if (codes.empty()) codes.push_back(0);
    for (size_t i = 0; i < codes.size(); ++i) {
        int code = codes[i];
        if (code == 0) {
            foreground = background = -1;
        } else if (code >= 30 && code <= 37) {
            // Colours are palette indexes, with -1 for the terminal's default: 34 gives 4, and its
            // bright form 94 gives 94 - 90 + 8 = 12.
            foreground = code - 30;
        } else if (code >= 90 && code <= 97) {
            foreground = code - 90 + 8;
        } else if (code >= 40 && code <= 47) {
            background = code - 40;
        } else if (code >= 100 && code <= 107) {
            background = code - 100 + 8;
        } else if (code == 39) {
            foreground = -1;
        } else if (code == 49) {
            background = -1;
        } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            (code == 38 ? foreground : background) = codes[i + 2];
            // Skips the two arguments just used. Otherwise the 31 in 48;5;31 would be read again
            // as a red foreground.
            i += 2;
        }
    }
}

// One captured row with escape sequences into cells, padded to columns.
std::vector<TmuxCell> parseRow(const std::string& row, int columns, int& foreground,
                               int& background) {
    // The colours are the caller's variables and are not reset here, so a colour set in one row
    // carries into the next until a sequence changes it.
    std::vector<TmuxCell> cells;
    size_t i = 0;
    while (i < row.size()) {
        if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
            // Finds the letter that ends the sequence. Only "m" changes colours, other sequences
            // are skipped, and an unfinished one ends the row.
            size_t end = row.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
            if (end == std::string::npos) break;
            if (row[end] == 'm') applySgr(row.substr(i + 2, end - i - 2), foreground, background);
            i = end + 1;
            continue;
        }
        auto lead = static_cast<uint8_t>(row[i]);
        // The UTF-8 lead byte gives the character's length, so a box-drawing character starting
        // with 0xE2 takes three bytes but fills one cell.
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        cells.push_back({row.substr(i, length), foreground, background});
        i += length;
    }
    while (static_cast<int>(cells.size()) < columns)
        cells.push_back({" ", -1, -1});
    return cells;
}

// The process id separates test programs running side by side, the counter the sessions within one
// of them.
std::string uniqueSocketName() {
    static std::atomic<int> sessions{0};
    return "rxlog-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& afterCommand, int columns,
                         int rows)
    : socket_(uniqueSocketName()), directory_(makeTestDirectory()) {
    unsetenv("TMUX");  // a test run from inside tmux still gets its own server
    std::ofstream(directory_ + "/tmux.conf") << Configuration;
    // With an after-command, the shell outlives Ctrl+C and Ctrl+\ (its trap runs only
    // once the command has ended), runs the after-command in the same pane, marks that
    // done and holds the pane until a line is typed.
    std::string paneCommand = afterCommand.empty()
                                  ? command
                                  : "trap : INT QUIT\n" + command + "\nstatus=$?\n" + afterCommand +
                                        "\necho $status > " + shellQuote(afterMark()) +
                                        "\nread -r line\nexit $status\n";
    tmux({"new-session", "-d", "-s", target_, "-x", std::to_string(columns), "-y",
          std::to_string(rows), paneCommand});
    // tmux() does not report a failed command, so a missing pane process is how a failed start
    // shows.
    if (panePid() <= 0) throw std::runtime_error("tmux did not start the session");
}

// The server is stopped before its directory is removed, since the pane's shell may still write
// there. Exceptions are swallowed because one leaving a destructor would end the test program.
TmuxSession::~TmuxSession() {
    try {
        tmux({"kill-server"});
        std::filesystem::remove_all(directory_);
    } catch (...) {
    }
}

// -L selects this session's own server and -f replaces the user's configuration. A failed command
// returns an empty string, the same as a command without output, so callers must treat empty as
// "no answer".
std::string TmuxSession::tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"tmux", "-u", "-L", socket_, "-f", directory_ + "/tmux.conf"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessResult result = runProcess(command);
    return result.status == 0 ? result.output : std::string();
}

// Names such as "Enter" or "BTab" are looked up by tmux as keys; sendText types the same word
// letter by letter.
void TmuxSession::sendKeys(const std::vector<std::string>& keyNames) {
    std::vector<std::string> command{"send-keys", "-t", target_};
    command.insert(command.end(), keyNames.begin(), keyNames.end());
    tmux(command);
}

void TmuxSession::sendText(const std::string& text) {
    // "--": a text starting with "-" is typed, not read as tmux's options.
    tmux({"send-keys", "-t", target_, "-l", "--", text});
}

std::vector<std::string> TmuxSession::lines() {
    return splitLines(text());
}

std::string TmuxSession::text() {
    return tmux({"capture-pane", "-p", "-t", target_});
}

// Rows count from 1; a row outside the capture reads as empty.
std::string TmuxSession::line(int row) {
    std::vector<std::string> all = lines();
    return row >= 1 && row <= static_cast<int>(all.size()) ? all[row - 1] : std::string();
}

std::vector<std::vector<TmuxCell>> TmuxSession::cells() {
    // Throws std::out_of_range if tmux gives no width.
    int columns = numbersOf(tmux({"display-message", "-p", "-t", target_, "#{pane_width}"})).at(0);
    int foreground = -1;
    int background = -1;
    std::vector<std::vector<TmuxCell>> rows;
    // Trailing blanks kept (-N): they may have a background of their own.
    for (const std::string& row :
         splitLines(tmux({"capture-pane", "-p", "-e", "-N", "-t", target_})))
        rows.push_back(parseRow(row, columns, foreground, background));
    return rows;
}

TmuxCursor TmuxSession::cursor() {
    std::vector<int> values =
        numbersOf(tmux({"display-message", "-p", "-t", target_,
                        "#{cursor_x} #{cursor_y} #{cursor_flag} #{alternate_on}"}));
    if (values.size() < 4) return {0, 0, false, false};
    // tmux counts from 0, this class from 1: the top left corner 0 0 becomes 1, 1. The 0, 0
    // returned above thus cannot be a real position.
    return {values[0] + 1, values[1] + 1, values[2] == 1, values[3] == 1};
}

namespace {

// Every wait's timeout times RXLOG_TEST_TIME_SCALE (a whole number, 1 unless set): on an
// emulated processor (the 32-bit build's guest) the programs are several times slower.
int timeScale() {
    // Read once per process; zero, negative or non-numeric values fall back to 1.
    static const int scale = [] {
        const char* text = std::getenv("RXLOG_TEST_TIME_SCALE");
        int value = text ? std::atoi(text) : 1;
        return value >= 1 ? value : 1;
    }();
    return scale;
}

}  // namespace

bool TmuxSession::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) * timeScale();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    return true;
}

bool TmuxSession::waitForText(const std::string& wanted, int timeoutMs) {
    return waitUntil([&] { return text().find(wanted) != std::string::npos; }, timeoutMs);
}

bool TmuxSession::waitForLine(int row, const std::string& wanted, int timeoutMs) {
    // The whole row must match, unlike waitForText, which accepts the text anywhere on the screen.
    return waitUntil([&] { return line(row) == wanted; }, timeoutMs);
}

std::string TmuxSession::afterMark() const {
    return directory_ + "/after-command-done";
}

int TmuxSession::commandStatus() {
    std::string recorded = readFile(afterMark());
    // No file or an empty one means no status recorded yet.
    return recorded.empty() ? -1 : std::atoi(recorded.c_str());
}

bool TmuxSession::waitForAfterCommand(int timeoutMs) {
    return waitUntil([&] { return access(afterMark().c_str(), F_OK) == 0; }, timeoutMs);
}

void TmuxSession::releasePane() {
    // Completes the shell's "read -r line", after which it exits with the program's status.
    sendKeys({"Enter"});
}

std::vector<std::string> TmuxSession::terminalLeftWrong(const std::string& modesPath) {
    std::vector<std::string> wrong = missingCookedModes(readFile(modesPath));
    TmuxCursor shown = cursor();
    if (!shown.visible) wrong.push_back("cursor hidden");
    if (shown.alternateScreen) wrong.push_back("alternate screen");
    return wrong;
}

TmuxExit TmuxSession::exitState() {
    std::string state = tmux({"display-message", "-p", "-t", target_,
                              "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}"});
    // With no answer from tmux, find_last_not_of gives npos, npos + 1 wraps to 0, and the empty
    // state reads as not ended.
    state.erase(state.find_last_not_of("\r\n") + 1);
    std::istringstream fields(state);
    std::string dead, status, signal;
    std::getline(fields, dead, ':');
    std::getline(fields, status, ':');
    std::getline(fields, signal, ':');
    if (dead != "1") return {false, 0};
    // The pane's shell wrote the program's status down; tmux does not always learn it.
    if (commandStatus() >= 0) return {true, commandStatus()};
    // tmux may see the pane's terminal close a moment before it learns the exit status.
    if (status.empty() && signal.empty()) return {false, 0};
    if (!status.empty()) return {true, std::atoi(status.c_str())};
    // Follows the shell's convention: signal 9 is reported as 137.
    return {true, 128 + std::atoi(signal.c_str())};
}

bool TmuxSession::waitForExit(int timeoutMs) {
    return waitUntil([&] { return exitState().ended; }, timeoutMs);
}

int TmuxSession::panePid() {
    std::vector<int> values =
        numbersOf(tmux({"display-message", "-p", "-t", target_, "#{pane_pid}"}));
    return values.empty() ? -1 : values[0];
}

// Looks for a process whose parent is the pane's process, and falls back to the pane's process
// itself when there is none, as when the shell has replaced itself with the command.
int TmuxSession::programPid() {
    int pane = panePid();
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return pane;
    int child = pane;
    while (dirent* entry = readdir(proc)) {
        int pid = std::atoi(entry->d_name);
        // Entries that are not processes, such as "self", convert to 0.
        if (pid <= 0) continue;
        // /proc/<pid>/stat: pid (name) state ppid ...; the name may hold blanks.
        std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // Skips ") S " to reach the parent: "42 (sh) S 17" yields 17 first.
        std::vector<int> fields = numbersOf(stat.substr(close + 4));
        if (!fields.empty() && fields[0] == pane) {
            child = pid;
            break;
        }
    }
    closedir(proc);
    return child;
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", target_, "-x", std::to_string(columns), "-y",
          std::to_string(rows)});
}

void TmuxSession::killSession() {
    tmux({"kill-session", "-t", target_});
}

bool processGone(int pid) {
    // Signal 0 only tests for existence. A zombie still passes that test, so the state letter in
    // /proc decides next.
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
           stat[close + 2] == 'X';
}

std::string makeTestDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/rxlog-e2e-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real path. The caller removes
    // the directory.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    return pattern;
}

// A file that cannot be opened reads as empty, which commandStatus, programPid and processGone
// rely on.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string recordTerminalModes(const std::string& path) {
    return "stty -a > " + shellQuote(path);
}

std::vector<std::string> missingCookedModes(const std::string& sttyListing) {
    std::vector<std::string> words;
    std::istringstream listing(sttyListing);
    for (std::string word; listing >> word;) {
        if (word.back() == ';') word.pop_back();
        words.push_back(word);
    }
    std::vector<std::string> missing;
    for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost", "ixon"}) {
        // stty lists a disabled mode with a leading minus, so "-echo" does not match "echo" and is
        // reported as missing.
        if (std::find(words.begin(), words.end(), mode) == words.end()) missing.push_back(mode);
    }
    return missing;
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) {
        // A single quote cannot appear inside single quotes, so the string is closed, an escaped
        // quote added and the string reopened: it's becomes 'it'\''s'.
        if (ch == '\'')
            quoted += "'\\''";
        else
            quoted += ch;
    }
    return quoted + "'";
}
