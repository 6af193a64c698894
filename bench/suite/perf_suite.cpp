// The performance suite: rxlog as a user runs it, on the emulated board in a pseudo-terminal
// of 80 x 25, measured side by side with `less` in the same terminal. Prints one Markdown
// table on standard output, each figure the median of repeated runs; progress goes to
// standard error.
//
// rxlog runs from a copy in a scratch directory, beside a link to the access library, so
// "SerLog.txt" goes there; less runs as it comes (with -S on the hexdump -C listings), with
// none of the user's LESS settings.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/log_file.h"
#include "app/rx_window.h"
#include "bench/console/bench_log.h"
#include "bench/select/log_directory.h"
#include "bench/suite/process_stats.h"
#include "bench/suite/pty_child.h"
#include "toolkit/files/program_directory.h"
#include "toolkit/select/name_list.h"

namespace {

namespace fs = std::filesystem;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int KeyRuns = 15;
constexpr int StartRuns = 7;
constexpr int OpenRuns = 9;
constexpr int PeakRuns = 5;
constexpr int SaveRuns = 7;
constexpr int IdleRuns = 3;
constexpr int IdleSeconds = 10;
// follow past its read-out bound, and at each rate searched for the highest it holds.
constexpr int FollowBoundSeconds = 5;
constexpr int FollowHoldSeconds = 30;
constexpr int ListRuns = 21;
constexpr int LargeRuns = 3;
// The captures without line feeds, in MiB.
constexpr int LargeCaptureMiB[] = {100, 300};
constexpr int SmallFileLines = 20;
// A program has finished drawing when it has sent nothing for this long.
constexpr int QuietMs = 150;
// Keys come at a random moment within this long after the screen has gone quiet.
constexpr int KeyScatterMs = 50;
// The longest a key may take before it counts as drawing nothing.
constexpr int KeyWaitMs = 1000;
constexpr int StartWaitMs = 5000;
constexpr int SaveWaitMs = 5000;
// less reads a line as long as the file before it draws the page under it.
constexpr int LargeStartWaitMs = 120000;

const char* const PgDn = "\x1b[6~";
const char* const CtrlPgDn = "\x1b[6;5~";
const char* const Esc = "\x1b";
const char* const LessPath = "/usr/bin/less";
const char* const HexdumpPath = "/usr/bin/hexdump";
const char* const F2 = "\x1bOQ";
const char* const CtrlPgUp = "\x1b[5;5~";
const char* const Enter = "\r";
// The log's last line, which a search from its first page has to look through it all for.
const char* const LastLine = "RX line 0010000";

// ---- Figures --------------------------------------------------------------------------------

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct TableRow {
    std::string figure;
    std::string rxlog;
    std::string less;
    std::string goal;
    int runs;
};

std::vector<TableRow> table;

void addRow(const TableRow& row) {
    table.push_back(row);
    std::cerr << "  " << row.figure << ": " << row.rxlog << (row.less.empty() ? "" : " / less ")
              << row.less << "\n";
}

std::string verdict(const std::string& goal, bool met) {
    return goal + (met ? " (met)" : " (missed)");
}

// ---- The programs on their terminals ---------------------------------------------------

std::mt19937 scatter(2499);

// A program on its terminal, ended (and killed if it must be) when the measurement is done.
struct Running {
    PtyChild child;
    explicit Running(PtyChild started) : child(started) {}
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() {
        if (child.pid > 0) ptyChildEnd(child, 0);
    }
    // What the program draws for a key: the bytes, and the time from the key to the last of
    // them (0 when it draws nothing).
    // A user's key lands anywhere in a program's wait for keys; typed a fixed quiet time
    // after the last update, it would land at the same point of a periodic wait each time.
    void pauseBeforeKey() {
        ptyChildRead(child, std::uniform_int_distribution<int>(0, KeyScatterMs)(scatter), 0);
    }
    PtyBurst press(const std::string& key, double& ms) {
        pauseBeforeKey();
        auto typed = SuiteClock::now();
        ptyChildType(child, key);
        PtyBurst burst = ptyChildRead(child, KeyWaitMs, QuietMs);
        ms = burst.bytes ? Milliseconds(burst.last - typed).count() : 0;
        return burst;
    }
    // Draws after start-up until the screen holds the expected text and has gone quiet (a
    // program may draw its frame first and the text much later); throws when the text has
    // not come within waitMs.
    double awaitFirstFrame(SuiteClock::time_point started, const std::vector<std::string>& expected,
                           int waitMs = StartWaitMs) {
        const auto deadline = started + std::chrono::milliseconds(waitMs);
        PtyBurst shown;
        while (!holds(shown, expected) && SuiteClock::now() < deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SuiteClock::now());
            PtyBurst burst = ptyChildRead(child, static_cast<int>(left.count()), QuietMs);
            if (burst.bytes == 0) break;
            shown.bytes += burst.bytes;
            shown.text += burst.text;
            shown.last = burst.last;
        }
        expect(shown, expected);
        return Milliseconds(shown.last - started).count();
    }
    // The renderer moves the cursor over blanks the screen already has, so a row's words
    // arrive apart: each fragment must come, in order.
    static bool holds(const PtyBurst& burst, const std::vector<std::string>& fragments) {
        size_t at = 0;
        for (const std::string& fragment : fragments) {
            at = burst.text.find(fragment, at);
            if (at == std::string::npos) return false;
        }
        return true;
    }
    void expect(const PtyBurst& burst, const std::vector<std::string>& fragments) const {
        if (!holds(burst, fragments))
            throw std::runtime_error("the screen did not show \"" + fragments.back() + "\"");
    }
    void quit(const std::string& key) {
        ptyChildType(child, key);
        if (ptyChildEnd(child, StartWaitMs) != 0)
            throw std::runtime_error("a program did not end cleanly");
    }
};

struct Scratch {
    std::string root;
    std::string viewer;  // rxlog and the 10000-line "SerLog.txt"
    std::string save;    // rxlog saving its log
    std::string smallFile;
};

// A copy of rxlog with the access library beside it, as an installed tool has it.
void installTool(const std::string& directory) {
    const std::string& built = ProgramDirectory();
    fs::create_directories(directory);
    fs::copy_file(built + "/rxlog", directory + "/rxlog");
    fs::create_symlink(built + "/libPCIAccessDll.so", directory + "/libPCIAccessDll.so");
}

Scratch makeScratch(const std::string& root) {
    Scratch scratch{root, root + "/viewer", root + "/save", root + "/small.txt"};
    installTool(scratch.viewer);
    installTool(scratch.save);
    writeBenchLog(scratch.viewer + "/" + LogFileName, ViewerFileLines);
    writeBenchLog(scratch.smallFile, SmallFileLines);
    return scratch;
}

std::unique_ptr<Running> startRxlog(const std::string& directory,
                                    const std::vector<std::string>& settings = {}) {
    // The emulated board's lock beside the tool: a board of this run's own.
    std::vector<std::string> environment = {"PCIACCESS_BACKEND=emulator",
                                            "RXLOG_LOCK_DIR=" + directory};
    environment.insert(environment.end(), settings.begin(), settings.end());
    return std::make_unique<Running>(ptyChildStart({directory + "/rxlog"}, directory, environment));
}

std::unique_ptr<Running> startLess(const std::string& directory, const std::string& file,
                                   const std::string& option = "") {
    std::vector<std::string> command = {LessPath, file};
    if (!option.empty()) command.insert(command.begin() + 1, option);
    // No history file: the run leaves nothing behind in the home directory.
    return std::make_unique<Running>(ptyChildStart(command, directory, {"LESSHISTFILE=-"}));
}

// The menu's last row, and the viewer's title, as they reach the terminal.
const std::vector<std::string> MenuLastRow = {"<V>", "View", "Log"};
const std::vector<std::string> ViewerTitle = {"File:", LogFileName};
// The first line of the logs, as less draws it.
std::vector<std::string> logStart() {
    return {benchLogText(1).substr(0, 12)};
}

// ---- Measurements ---------------------------------------------------------------------------

void measureStartUp(const Scratch& scratch) {
    std::cerr << "start-up\n";
    std::vector<double> rxlogMs;
    std::vector<double> lessMs;
    for (int run = 0; run < StartRuns; ++run) {
        auto started = SuiteClock::now();
        auto rxlog = startRxlog(scratch.viewer);
        rxlogMs.push_back(rxlog->awaitFirstFrame(started, MenuLastRow));
        rxlog->quit("Q");
        started = SuiteClock::now();
        auto less = startLess(scratch.root, scratch.smallFile);
        lessMs.push_back(less->awaitFirstFrame(started, logStart()));
        less->quit("q");
    }
    addRow({"Start-up to the first complete frame (rxlog: menu; less: a 20-line file), ms",
            fixed(median(rxlogMs), 1), fixed(median(lessMs), 1), "", StartRuns});
}

// Bytes and times of one key pressed KeyRuns times; undo (when given) is pressed after each
// to come back to where the key started, and is not counted.
struct KeyFigures {
    double bytes;
    double ms;
};

KeyFigures measureKey(Running& program, const std::string& key, const std::string& undo = "") {
    std::vector<double> bytes;
    std::vector<double> times;
    for (int run = 0; run < KeyRuns; ++run) {
        double ms = 0;
        bytes.push_back(static_cast<double>(program.press(key, ms).bytes));
        times.push_back(ms);
        if (!undo.empty()) program.press(undo, ms);
    }
    return {median(bytes), median(times)};
}

// PgDn, Down and Right through the 10000-line log.
struct PagingFigures {
    KeyFigures pgDn;
    KeyFigures down;
    KeyFigures right;
};

PagingFigures pageThrough(Running& viewer) {
    PagingFigures figures{};
    figures.pgDn = measureKey(viewer, PgDn);
    figures.down = measureKey(viewer, ptyCursorKey(viewer.child, 'B'));
    figures.right =
        measureKey(viewer, ptyCursorKey(viewer.child, 'C'), ptyCursorKey(viewer.child, 'D'));
    return figures;
}

struct RxlogSession {
    KeyFigures menu;
    std::vector<double> openMs;
    PagingFigures paging;
};

// One rxlog: the menu's R key, the viewer opened and left OpenRuns times, then the paging.
RxlogSession rxlogKeys(const Scratch& scratch) {
    RxlogSession session;
    auto rxlog = startRxlog(scratch.viewer);
    rxlog->awaitFirstFrame(SuiteClock::now(), MenuLastRow);
    session.menu = measureKey(*rxlog, "R");
    double ms = 0;
    for (int run = 0; run < OpenRuns; ++run) {
        rxlog->expect(rxlog->press("V", ms), ViewerTitle);
        session.openMs.push_back(ms);
        rxlog->expect(rxlog->press(Esc, ms), MenuLastRow);
    }
    rxlog->press("V", ms);
    session.paging = pageThrough(*rxlog);
    rxlog->press(Esc, ms);
    rxlog->quit("Q");
    return session;
}

PagingFigures lessKeys(const Scratch& scratch) {
    auto less = startLess(scratch.viewer, LogFileName);
    less->awaitFirstFrame(SuiteClock::now(), logStart());
    PagingFigures paging = pageThrough(*less);
    less->quit("q");
    return paging;
}

RxlogSession measureKeys(const Scratch& scratch) {
    std::cerr << "viewer and menu keys\n";
    RxlogSession rxlog = rxlogKeys(scratch);
    PagingFigures less = lessKeys(scratch);
    const std::pair<const char*, KeyFigures PagingFigures::*> keys[] = {
        {"PgDn", &PagingFigures::pgDn},
        {"Down", &PagingFigures::down},
        {"Right", &PagingFigures::right}};
    for (const auto& [name, key] : keys) {
        double bytes = (rxlog.paging.*key).bytes;
        addRow({std::string("Terminal bytes per key, viewer ") + name, fixed(bytes, 0),
                fixed((less.*key).bytes, 0),
                verdict("no more than less", bytes <= (less.*key).bytes), KeyRuns});
    }
    for (const auto& [name, key] : keys) {
        addRow({std::string("Key to end of screen update, viewer ") + name + ", ms",
                fixed((rxlog.paging.*key).ms, 1), fixed((less.*key).ms, 1), "", KeyRuns});
    }
    addRow({"Key to end of screen update, menu R (copy counter), ms", fixed(rxlog.menu.ms, 1), "",
            "", KeyRuns});
    return rxlog;
}

// ---- The viewer's hex view and search ----------------------------------------------------

// `hexdump -C` of a file, the classic hex dump a user would page with less instead.
std::string writeHexdump(const std::string& file, const std::string& dump) {
    const std::string command = std::string(HexdumpPath) + " -C " + file + " > " + dump;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("hexdump -C did not run (package bsdextrautils)");
    return dump;
}

// A save of a binary protocol's capture: the header and 8192 bytes of any value.
void writeBinarySave(const std::string& path) {
    std::mt19937 random(8192);
    std::string log = "Serial Line Log 12-17-2026 05:17:00 RdCnt=0/08192\r\n";
    for (int i = 0; i < 8192; ++i)
        log += static_cast<char>(random() & 255);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << log;
}

// Enter at the end of a search for the log's last line from its first page: the time to the
// page drawn around it (whose drawing holds `found`), pressed KeyRuns times; `start` goes
// back to the first page, uncounted.
double timeSearches(Running& program, const std::string& start,
                    const std::vector<std::string>& found) {
    std::vector<double> times;
    for (int run = 0; run < KeyRuns; ++run) {
        double ms = 0;
        program.press(start, ms);
        program.press("/", ms);
        program.press(LastLine, ms);
        PtyBurst page = program.press(Enter, ms);
        if (page.bytes == 0) throw std::runtime_error("a search drew nothing");
        program.expect(page, found);
        times.push_back(ms);
    }
    return median(times);
}

// PgDn through the hex view of the SerLog.txt beside rxlog in directory, and through its
// hexdump -C in less -S.
std::pair<KeyFigures, KeyFigures> hexPaging(const std::string& directory) {
    auto rxlog = startRxlog(directory);
    rxlog->awaitFirstFrame(SuiteClock::now(), MenuLastRow);
    double ms = 0;
    rxlog->expect(rxlog->press("V", ms), ViewerTitle);
    rxlog->expect(rxlog->press(F2, ms), {"Ofs:"});
    KeyFigures rxlogPgDn = measureKey(*rxlog, PgDn);
    rxlog->press(Esc, ms);
    rxlog->quit("Q");
    const std::string log = directory + "/" + LogFileName;
    auto less = startLess(directory, writeHexdump(log, log + ".hexdump"), "-S");
    less->awaitFirstFrame(SuiteClock::now(), {"00000000"});
    KeyFigures lessPgDn = measureKey(*less, PgDn);
    less->quit("q");
    return {rxlogPgDn, lessPgDn};
}

void addHexPagingRows(const std::string& file, const std::pair<KeyFigures, KeyFigures>& paging) {
    const auto& [rxlog, less] = paging;
    addRow({"Terminal bytes per key, hex view PgDn, " + file + " (less -S: its hexdump -C)",
            fixed(rxlog.bytes, 0), fixed(less.bytes, 0),
            verdict("no more than less", rxlog.bytes <= less.bytes), KeyRuns});
    addRow({"Key to end of screen update, hex view PgDn, " + file + ", ms", fixed(rxlog.ms, 1),
            fixed(less.ms, 1), "", KeyRuns});
}

void measureHexView(const Scratch& scratch) {
    std::cerr << "hex view and search\n";
    auto rxlog = startRxlog(scratch.viewer);
    rxlog->awaitFirstFrame(SuiteClock::now(), MenuLastRow);
    double ms = 0;
    rxlog->expect(rxlog->press("V", ms), ViewerTitle);
    // The position field's digits all change on the way to the last page.
    const double rxlogSearch = timeSearches(*rxlog, CtrlPgUp, {"9978"});
    rxlog->expect(rxlog->press(F2, ms), {"Ofs:"});
    const double rxlogHexSearch = timeSearches(*rxlog, CtrlPgUp, {});
    rxlog->press(Esc, ms);
    rxlog->quit("Q");
    auto less = startLess(scratch.viewer, LogFileName);
    less->awaitFirstFrame(SuiteClock::now(), logStart());
    const double lessSearch = timeSearches(*less, "g", {LastLine});
    less->quit("q");
    addRow({"Search from the first page to the last line: Enter to end of screen update, ms",
            fixed(rxlogSearch, 1), fixed(lessSearch, 1), "", KeyRuns});
    addRow({"The same search in the hex view, ms", fixed(rxlogHexSearch, 1), "", "", KeyRuns});

    addHexPagingRows("the 10000-line log", hexPaging(scratch.viewer));
    // The save directory's log is written anew by the save measurements.
    writeBinarySave(scratch.save + "/" + LogFileName);
    addHexPagingRows("a save of 8192 random bytes", hexPaging(scratch.save));
}

// A fresh program shows the 10000-line log down to its last page; its peak memory is read
// there, while it still shows the file.
long viewingPeakKiB(Running& program, const std::string& lastPage) {
    double ms = 0;
    program.press(lastPage, ms);
    return processPeakKiB(program.child.pid);
}

void measureViewerOpen(const Scratch& scratch, const RxlogSession& session) {
    std::cerr << "viewer memory\n";
    std::vector<double> rxlogKiB;
    std::vector<double> lessKiB;
    for (int run = 0; run < PeakRuns; ++run) {
        auto rxlog = startRxlog(scratch.viewer);
        rxlog->awaitFirstFrame(SuiteClock::now(), MenuLastRow);
        double ms = 0;
        rxlog->expect(rxlog->press("V", ms), ViewerTitle);
        rxlogKiB.push_back(static_cast<double>(viewingPeakKiB(*rxlog, CtrlPgDn)));
        rxlog->press(Esc, ms);
        rxlog->quit("Q");
        auto less = startLess(scratch.viewer, LogFileName);
        less->awaitFirstFrame(SuiteClock::now(), logStart());
        lessKiB.push_back(static_cast<double>(viewingPeakKiB(*less, "G")));
        less->quit("q");
    }
    double open = median(session.openMs);
    addRow({"Viewer open, 10000-line log: key V to first page drawn, ms", fixed(open, 1), "",
            verdict("under 20 ms", open < 20), OpenRuns});
    double rxlogMiB = median(rxlogKiB) / 1024;
    addRow({"Peak memory (VmHWM) showing the 10000-line log down to its last page, MiB",
            fixed(rxlogMiB, 1), fixed(median(lessKiB) / 1024, 1),
            verdict("under 8 MiB", rxlogMiB < 8), PeakRuns});
}

// ---- A capture of any size ------------------------------------------------------------------

// rxlog's viewer and less -S on the same capture: the time to the first page (rxlog: key V,
// and F2 to the hex view; less: from its start) and the peak memory while it is shown.
void measureLargeCapture(const Scratch& scratch, int mib) {
    std::cerr << "a " << mib << " MiB capture without line feeds\n";
    const std::string directory = scratch.root + "/large";
    if (!fs::exists(directory)) installTool(directory);
    const std::string log = directory + "/" + LogFileName;
    writeCaptureWithoutLineFeeds(log, mib);
    std::vector<double> openMs, hexMs, rxlogKiB, lessMs, lessKiB;
    for (int run = 0; run < LargeRuns; ++run) {
        auto rxlog = startRxlog(directory);
        rxlog->awaitFirstFrame(SuiteClock::now(), MenuLastRow);
        double ms = 0;
        rxlog->expect(rxlog->press("V", ms), ViewerTitle);
        openMs.push_back(ms);
        rxlog->expect(rxlog->press(F2, ms), {"Ofs:"});
        hexMs.push_back(ms);
        rxlogKiB.push_back(static_cast<double>(processPeakKiB(rxlog->child.pid)));
        rxlog->press(Esc, ms);
        rxlog->quit("Q");
        auto started = SuiteClock::now();
        auto less = startLess(directory, LogFileName, "-S");
        // The first page is complete when less has found the end of the file under line 1.
        std::vector<std::string> page = logStart();
        page.push_back("(END)");
        lessMs.push_back(less->awaitFirstFrame(started, page, LargeStartWaitMs));
        lessKiB.push_back(static_cast<double>(processPeakKiB(less->child.pid)));
        less->quit("q");
    }
    fs::remove(log);
    const std::string capture = std::to_string(mib) + " MiB capture without line feeds";
    const double open = median(openMs);
    const double hex = median(hexMs);
    const double peak = median(rxlogKiB) / 1024;
    addRow({"Viewer open, " + capture +
                ": key V to first page drawn (less -S: start to first page), ms",
            fixed(open, 1), fixed(median(lessMs), 1), verdict("under 100 ms", open < 100),
            LargeRuns});
    addRow({"The same capture: F2 to the hex view's first page drawn, ms", fixed(hex, 1), "",
            verdict("under 100 ms", hex < 100), LargeRuns});
    addRow({"Peak memory (VmHWM) showing the " + capture + ", MiB", fixed(peak, 1),
            fixed(median(lessKiB) / 1024, 1), verdict("under 32 MiB", peak < 32), LargeRuns});
}

void measureIdle(const Scratch& scratch) {
    std::cerr << "idle, " << IdleRuns << " x " << IdleSeconds << " s\n";
    std::vector<double> cpu[2];
    std::vector<double> wakeUps[2];
    for (int run = 0; run < IdleRuns; ++run) {
        auto rxlog = startRxlog(scratch.viewer);
        rxlog->awaitFirstFrame(SuiteClock::now(), MenuLastRow);
        auto less = startLess(scratch.root, scratch.smallFile);
        less->awaitFirstFrame(SuiteClock::now(), logStart());
        Running* programs[2] = {rxlog.get(), less.get()};
        double cpuBefore[2];
        long switchesBefore[2];
        for (int i = 0; i < 2; ++i) {
            cpuBefore[i] = processCpuSeconds(programs[i]->child.pid);
            switchesBefore[i] = processContextSwitches(programs[i]->child.pid);
        }
        auto before = SuiteClock::now();
        std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds));
        double seconds = std::chrono::duration<double>(SuiteClock::now() - before).count();
        for (int i = 0; i < 2; ++i) {
            pid_t pid = programs[i]->child.pid;
            cpu[i].push_back(100 * (processCpuSeconds(pid) - cpuBefore[i]) / seconds);
            wakeUps[i].push_back(
                static_cast<double>(processContextSwitches(pid) - switchesBefore[i]) / seconds);
        }
        rxlog->quit("Q");
        less->quit("q");
    }
    double rxlogCpu = median(cpu[0]);
    addRow({"Idle processor time at the menu over 10 s, % of one core", fixed(rxlogCpu, 2),
            fixed(median(cpu[1]), 2), verdict("under 1 %", rxlogCpu < 1), IdleRuns});
    addRow({"Idle wake-ups per second (context switches)", fixed(median(wakeUps[0]), 1),
            fixed(median(wakeUps[1]), 1), "", IdleRuns});
}

// rxlogctl copied into a directory of the scratch, beside a link to the access library.
std::string followDirectory(const Scratch& scratch) {
    const std::string directory = scratch.root + "/follow";
    if (fs::exists(directory)) return directory;
    fs::create_directories(directory);
    fs::copy_file(ProgramDirectory() + "/rxlogctl", directory + "/rxlogctl");
    fs::create_symlink(ProgramDirectory() + "/libPCIAccessDll.so",
                       directory + "/libPCIAccessDll.so");
    return directory;
}

// rxlogctl follow on a silent line, past its start-up: the processor time its cheap poll
// takes, once a second, while nothing arrives.
void measureFollowIdle(const Scratch& scratch) {
    std::cerr << "follow on a silent line, " << IdleRuns << " x " << IdleSeconds << " s\n";
    const std::string directory = followDirectory(scratch);
    std::vector<double> cpu;
    for (int run = 0; run < IdleRuns; ++run) {
        PtyChild follow =
            ptyChildStart({directory + "/rxlogctl", "follow", "silent.log"}, directory,
                          {"PCIACCESS_BACKEND=emulator", "PCIACCESS_EMU_SERIAL=none",
                           "RXLOG_LOCK_DIR=" + directory});
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double cpuBefore = processCpuSeconds(follow.pid);
        auto before = SuiteClock::now();
        std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds));
        double seconds = std::chrono::duration<double>(SuiteClock::now() - before).count();
        cpu.push_back(100 * (processCpuSeconds(follow.pid) - cpuBefore) / seconds);
        kill(follow.pid, SIGTERM);
        if (ptyChildEnd(follow, StartWaitMs) != 0)
            throw std::runtime_error("rxlogctl follow did not end cleanly");
    }
    double followCpu = median(cpu);
    addRow({"rxlogctl follow on a silent line over 10 s, % of one core", fixed(followCpu, 2), "-",
            verdict("under 1 %", followCpu < 1), IdleRuns});
}

long baudOf(int divisor) {
    return std::lround(BaudDividend / divisor);
}

// One capture of the emulated generator's line from a reset, at the rate the divisor gives,
// for `seconds`, its JSON events into "events"; rxlogctl's exit status (3: bytes were lost).
int followCapture(const std::string& directory, int divisor, int seconds,
                  const std::string& options = "") {
    fs::remove(directory + "/capture.log");
    std::string command = "cd '" + directory +
                          "' && PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=generator "
                          "RXLOG_LOCK_DIR=. ./rxlogctl follow capture.log --reset --json --baud " +
                          std::to_string(baudOf(divisor)) + " --for " + std::to_string(seconds) +
                          " " + options + " >events 2>errors";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The read-outs a second follow makes when every poll finds the logger's buffer overrun, so
// that read-outs follow each other without a wait: from its data events past the first second.
double readOutsPerSecond(const std::string& directory) {
    std::ifstream events(directory + "/events");
    std::vector<double> times;
    for (std::string line; std::getline(events, line);) {
        size_t at = line.find("\"monotonic\":");
        if (line.rfind("{\"event\":\"data\"", 0) == 0 && at != std::string::npos)
            times.push_back(std::stod(line.substr(at + 12)));
    }
    auto first = std::find_if(times.begin(), times.end(), [](double t) { return t >= 1; });
    if (times.end() - first < 2) throw std::runtime_error("follow made too few read-outs");
    return static_cast<double>(times.end() - first - 1) / (times.back() - *first);
}

// The highest rate follow holds without a byte lost, beside the bound its read-outs allow:
// 8192 bytes a read-out at the rate follow reads out when nothing waits between read-outs. The
// rates are those the logger's divisor gives (125000000 / divisor baud, 10 bits a byte); the
// highest without loss is searched between the bound and half of it, each rate held for
// FollowHoldSeconds.
void measureFollowRate(const Scratch& scratch) {
    const std::string directory = followDirectory(scratch);
    std::cerr << "follow at the read-out bound, " << FollowBoundSeconds << " s\n";
    const int overrunDivisor = 10;  // 12.5 Mbaud, far past any bound
    if (followCapture(directory, overrunDivisor, FollowBoundSeconds, "--readout=oldest-first") != 3)
        throw std::runtime_error("follow lost nothing past its bound");
    double boundBaud = 10 * 8192 * readOutsPerSecond(directory);
    int fastest = static_cast<int>(std::ceil(BaudDividend / boundBaud));
    int slowest = 2 * fastest;  // half the bound
    int runs = 0;
    // The smallest divisor (the highest rate) that loses nothing: slowest holds, fastest - 1
    // is past the bound.
    int held = slowest + 1;
    for (int low = fastest, high = slowest; low <= high;) {
        int divisor = (low + high) / 2;
        std::cerr << "  " << baudOf(divisor) << " baud for " << FollowHoldSeconds << " s\n";
        ++runs;
        int status = followCapture(directory, divisor, FollowHoldSeconds);
        if (status != 0 && status != 3)
            throw std::runtime_error("follow failed at " + std::to_string(divisor));
        if (status == 0) {
            held = divisor;
            high = divisor - 1;
        } else {
            low = divisor + 1;
        }
    }
    addRow({"rxlogctl follow: read-out bound, baud (8192 bytes a read-out, back to back)",
            fixed(boundBaud, 0), "-", "", 1});
    double heldBaud = held > slowest ? 0 : static_cast<double>(baudOf(held));
    double share = 100 * heldBaud / boundBaud;
    addRow({"rxlogctl follow: highest baud rate held " + std::to_string(FollowHoldSeconds) +
                " s without loss, % of the bound",
            fixed(heldBaud, 0) + " (" + fixed(share, 0) + " %)", "-",
            verdict("at least 90 % of the bound", share >= 90), runs});
}

// Waits for "SerLog.txt" to be put in place; false when it does not come in time.
bool awaitLogInPlace(int watch) {
    char events[4096] __attribute__((aligned(__alignof__(inotify_event))));
    SuiteClock::time_point deadline = SuiteClock::now() + std::chrono::milliseconds(SaveWaitMs);
    while (SuiteClock::now() < deadline) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, SaveWaitMs) <= 0) return false;
        ssize_t got = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len && std::string(event->name) == LogFileName) return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

long fileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// From the key S to "SerLog.txt" complete in place (the save writes it beside the old one
// and renames it when whole).
std::vector<double> timeSaves(const Scratch& scratch) {
    auto rxlog = startRxlog(scratch.save);
    rxlog->awaitFirstFrame(SuiteClock::now(), MenuLastRow);
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(watch, scratch.save.c_str(), IN_MOVED_TO);
    std::vector<double> saveMs;
    for (int run = 0; run < SaveRuns; ++run) {
        rxlog->pauseBeforeKey();
        auto typed = SuiteClock::now();
        ptyChildType(rxlog->child, "S");
        bool inPlace = awaitLogInPlace(watch);
        saveMs.push_back(Milliseconds(SuiteClock::now() - typed).count());
        ptyChildRead(rxlog->child, KeyWaitMs, QuietMs);
        if (!inPlace || fileSize(scratch.save + "/" + LogFileName) != 8243)
            throw std::runtime_error("the save did not leave an 8243-byte SerLog.txt");
    }
    close(watch);
    rxlog->quit("Q");
    return saveMs;
}

long traceAccesses(const std::string& trace) {
    std::ifstream lines(trace);
    long accesses = 0;
    for (std::string line; std::getline(lines, line);)
        accesses += line.rfind("R ", 0) == 0 || line.rfind("W ", 0) == 0;
    return accesses;
}

// The register accesses of one save, from the emulator's trace in a run of its own: those
// after S, less those of the menu pass that follows every key (X does nothing else).
long accessesPerSave(const Scratch& scratch) {
    std::string trace = scratch.root + "/trace";
    auto rxlog = startRxlog(scratch.save, {"PCIACCESS_EMU_TRACE=" + trace});
    rxlog->awaitFirstFrame(SuiteClock::now(), MenuLastRow);
    double ms = 0;
    long atMenu = traceAccesses(trace);
    rxlog->press("X", ms);
    long afterPass = traceAccesses(trace);
    rxlog->press("S", ms);
    long afterSave = traceAccesses(trace);
    rxlog->quit("Q");
    return (afterSave - afterPass) - (afterPass - atMenu);
}

void measureSave(const Scratch& scratch) {
    std::cerr << "log save\n";
    double save = median(timeSaves(scratch));
    long accesses = accessesPerSave(scratch);
    addRow({"One save on the emulator: key S to SerLog.txt complete, ms", fixed(save, 1), "",
            verdict("under 150 ms", save < 150), SaveRuns});
    addRow(
        {"Register accesses per second during the save (" + std::to_string(accesses) + " per save)",
         fixed(static_cast<double>(accesses) / (save / 1000), 0), "", "", SaveRuns});
}

void measureListing() {
    std::cerr << "directory listing\n";
    LogDirectory directory;
    NameList list(FullList + 2);
    auto timeList = [&list](const std::string& extension) {
        std::vector<double> times;
        int count = 0;
        for (int run = 0; run < ListRuns; ++run) {
            auto before = SuiteClock::now();
            ReadDirList(extension, 0, list, count);
            times.push_back(Milliseconds(SuiteClock::now() - before).count());
        }
        if (count != FullList) throw std::runtime_error("the list did not hold every file");
        return median(times);
    };
    addRow({"Listing and ordering 2499 files, *.TXT (numbered names), ms",
            fixed(timeList("TXT"), 1), "", "", ListRuns});
    addRow({"Listing and ordering 2499 files, * (plain names), ms", fixed(timeList("*"), 1), "", "",
            ListRuns});
}

// The first line of `less --version`.
std::string lessVersion() {
    std::string version;
    if (FILE* output = popen((std::string(LessPath) + " --version").c_str(), "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, output)) version = line;
        pclose(output);
    }
    version.erase(version.find_last_not_of("\r\n") + 1);
    return version;
}

size_t longestLogLine() {
    std::string text = benchLogText(ViewerFileLines);
    size_t longest = 0;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        longest = std::max(longest, end - at);
    return longest;
}

// The machine's load average over the last minute, as the system keeps it.
std::string loadAverage() {
    std::ifstream loads("/proc/loadavg");
    std::string minute;
    loads >> minute;
    return minute;
}

void printTable(const std::string& loadBefore) {
    std::cout << "| Figure | rxlog | less | Goal | Runs |\n|---|---:|---:|---|---:|\n";
    for (const TableRow& row : table) {
        std::cout << "| " << row.figure << " | " << row.rxlog << " | "
                  << (row.less.empty() ? "-" : row.less) << " | " << row.goal << " | " << row.runs
                  << " |\n";
    }
    std::cout << "\nrxlog runs on the emulated board (PCIACCESS_BACKEND=emulator) with its serial "
                 "generator; less is "
              << lessVersion()
              << " with no options (but -S for the hexdump -C listings) and no LESS settings. Both "
                 "run in an 80 x 25 pseudo-terminal "
                 "with TERM=xterm-256color; keys are typed as xterm sends them, and a screen "
                 "update ends when the program has sent nothing for "
              << QuietMs << " ms. The log has " << ViewerFileLines << " lines, the longest "
              << longestLogLine()
              << " bytes. Each figure is the median of the runs shown. rxlogctl follow captures "
                 "the generator's line from a reset into a file. The machine's load average (one "
                 "minute) was "
              << loadBefore << " when the suite started and " << loadAverage()
              << " when it ended.\n";
}

// Runs every measurement, or only those named ("hex", "large", "follow").
int runSuite(const std::string& scratchRoot, const std::vector<std::string>& only) {
    auto wanted = [&only](const char* name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    const std::string loadBefore = loadAverage();
    try {
        Scratch scratch = makeScratch(scratchRoot);
        const bool all = only.empty();
        std::optional<RxlogSession> keys;
        if (all) keys = measureKeys(scratch);
        if (wanted("hex")) measureHexView(scratch);
        if (wanted("large")) {
            for (int mib : LargeCaptureMiB)
                measureLargeCapture(scratch, mib);
        }
        if (wanted("follow")) {
            measureFollowIdle(scratch);
            measureFollowRate(scratch);
        }
        if (all) {
            measureIdle(scratch);
            measureStartUp(scratch);
            measureSave(scratch);
            measureViewerOpen(scratch, *keys);
            measureListing();
        }
    } catch (const std::exception& failure) {
        std::cerr << "perf_suite: " << failure.what() << "\n";
        return 1;
    }
    printTable(loadBefore);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    char scratchRoot[] = "/tmp/rxlog-perf-XXXXXX";
    if (!mkdtemp(scratchRoot)) {
        std::perror("perf_suite: scratch directory");
        return 1;
    }
    int status = runSuite(scratchRoot, std::vector<std::string>(argv + 1, argv + argc));
    fs::remove_all(scratchRoot);
    return status;
}
