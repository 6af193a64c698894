// The text viewer on a file of arbitrary bytes, paged with a few scripted keys and left
// with Esc; then the frame the terminal renderer makes of its last screen is played on
// model terminals. Properties:
// - the viewer splits the file into lines as the log file's rules say (line feeds end
//   lines, a carriage return before one goes with it, trailing blanks go, at most 10000
//   lines) and shows them at the place the keys scroll to, with the right "V:", "H:",
//   "L:" and "P:" fields; an empty file shows nothing;
// - every cell of the text window is a blank or a byte above 32;
// - what the renderer sends holds no byte below 32 but the Esc of its own sequences and
//   the carriage returns, line feeds and backspaces of its cursor moves, and otherwise only
//   well-formed UTF-8 of printable characters (no C1 codes, no raw bytes 0x80-0x9F);
// - after the frame each terminal shows the viewer's last screen, glyphs, colours and
//   cursor, whether the renderer repaints or updates the screen shown before the last key
//   (which makes it move rows and text), on a terminal of exactly 80 x 25 or a larger one.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/console/terminal_model.h"
#include "fuzz/fuzz_check.h"
#include "toolkit/console/console.h"
#include "toolkit/console/headless_console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/screen_render.h"
#include "toolkit/console/text_viewer.h"

namespace {

constexpr size_t MaxLines = 10000;
constexpr int PageRows = 23;
constexpr int PageColumns = 76;
constexpr int MaxKeys = 4;
constexpr int LightGrey = 7;
constexpr int Blue = 1;
constexpr int Black = 0;

// ---- The viewer's expected page ---------------------------------------------------------

std::vector<std::string> modelLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size() && lines.size() < MaxLines) {
        size_t end = content.find('\n', start);
        bool complete = end != std::string::npos;
        std::string line = content.substr(start, complete ? end - start : std::string::npos);
        if (complete && !line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
        start = complete ? end + 1 : content.size();
    }
    return lines;
}

struct Page {
    int count = 0;
    int maxLen = 0;
    int top = 0;
    int left = 0;
};

int extended(int scan) {
    return ConsoleExtendedKey + scan;
}

// The viewer's keys as the terminal gives them (Shift+F3 and Ctrl+PgDn both act as
// KeyCtrlPgDn), and two keys it ignores.
const int ViewerKeys[] = {extended(80), extended(72), extended(145), extended(141), extended(81),
                          extended(73), extended(86), extended(118), extended(132), extended(71),
                          extended(79), extended(75), extended(77),  'x',           extended(59)};

void modelKey(Page& page, int key) {
    const std::string upper = KeyUpper(consoleKeyString(key));
    if (upper == KeyDown) page.top += 1;
    if (upper == KeyUp) page.top -= 1;
    if (upper == KeyCtrlDown) page.top += 4;
    if (upper == KeyCtrlUp) page.top -= 4;
    if (upper == KeyPgDn) page.top += PageRows;
    if (upper == KeyPgUp) page.top -= PageRows;
    if (upper == KeyCtrlPgDn) page.top = page.count - PageRows;
    if (upper == KeyCtrlPgUp) page.top = 0;
    if (upper == KeyHome) page.left = 0;
    if (upper == KeyEnd) page.left = page.maxLen - PageColumns;
    if (upper == KeyLeft) page.left -= 1;
    if (upper == KeyRight) page.left += 1;
    page.top = std::max(std::min(page.top, page.count - PageRows), 0);
    page.left = std::max(std::min(page.left, page.maxLen - PageColumns), 0);
}

// A zero-padded field of width digits, or a row of "E" when the value needs more.
std::string padded(int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) > width)
        return std::string(static_cast<size_t>(width), 'E');
    return std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
}

std::string windowRow(const std::vector<std::string>& lines, const Page& page, int row) {
    std::string text(PageColumns, ' ');
    size_t k = static_cast<size_t>(page.top + row - 1);
    if (k >= lines.size()) return text;
    const std::string& line = lines[k];
    for (size_t i = 0; i < PageColumns && page.left + i < line.size(); ++i) {
        auto byte = static_cast<uint8_t>(line[page.left + i]);
        if (byte > 32) text[i] = static_cast<char>(byte);
    }
    return text;
}

void checkPage(const std::vector<std::string>& lines, const Page& page) {
    fuzzCheck(
        headlessText(1, 66, 12) == "V:" + padded(page.count, 4) + " H:" + padded(page.maxLen, 3),
        "the V: and H: field");
    fuzzCheck(headlessText(25, 66, 12) ==
                  "L:" + padded(page.top + 1, 4) + " P:" + padded(page.left + 1, 3),
              "the L: and P: field");
    for (int row = 1; row <= PageRows; ++row) {
        const std::string shown = headlessText(row + 1, 3, PageColumns);
        fuzzCheck(shown == windowRow(lines, page, row), "a text row that is not the file's line");
        for (char byte : shown)
            fuzzCheck(static_cast<uint8_t>(byte) >= 32, "a control byte in the text window");
        for (int col : {1, 2, 3, 78, 79, 80}) {
            bool text = col >= 3 && col <= 78;
            fuzzCheck(headlessFg(row + 1, col) == LightGrey &&
                          headlessBg(row + 1, col) == (text ? Black : Blue),
                      "the text window's colours");
        }
    }
}

void checkNothingShown() {
    for (const auto& row : consoleScreen().cells) {
        for (const ConsoleCell& cell : row)
            fuzzCheck(cell.ch == ' ' && cell.attr == LightGrey, "an empty file drew something");
    }
}

// ---- What the terminal gets -------------------------------------------------------------

// The viewer runs on a back end that keeps the last two different screens it was asked to
// show: the frame the terminal gets for the last one is checked, sent as an update of the
// one before or as a full repaint.
struct Frames {
    ConsoleScreen before;
    ConsoleScreen last;
    int64_t nowMs = 0;
};
Frames frames;

bool sameScreen(const ConsoleScreen& a, const ConsoleScreen& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.cursorRow == b.cursorRow &&
           a.cursorCol == b.cursorCol && a.cursorVisible == b.cursorVisible;
}

void keepFrame(const ConsoleScreen& screen) {
    if (sameScreen(screen, frames.last)) return;
    frames.before = frames.last;
    frames.last = screen;
}

void noPoll() {}
int64_t virtualNow() {
    return frames.nowMs;
}
void virtualSleep(int ms) {
    frames.nowMs += ms;
}
void noBeep() {}
void noPalette(int, int, int, int) {}
void noClose() {}

void openConsole() {
    consoleUseBackend({keepFrame, noPoll, virtualNow, virtualSleep, noBeep, noPalette, noClose});
    consoleReset();
    frames.before = frames.last = consoleScreen();
}

// What a terminal shows before the renderer's first frame: some glyph in some colours,
// the cursor somewhere; nothing the renderer may count on.
constexpr TerminalCell Unknown{U'\u2592', 13, 5};

ModelTerminal unknownTerminal(int rows, int columns, bool lineEditHomes) {
    ModelTerminal terminal;
    terminal.rows = rows;
    terminal.columns = columns;
    terminal.lineEditHomes = lineEditHomes;
    for (auto& row : terminal.cells)
        std::fill(std::begin(row), std::end(row), Unknown);
    terminal.row = 7;
    terminal.col = 33;
    terminal.foreground = Unknown.foreground;
    terminal.background = Unknown.background;
    return terminal;
}

// The frame for the last screen goes to two terminals: one exactly 80 x 25 whose line edits
// take the cursor to column 1, one larger whose line edits leave it. Either the renderer
// knows nothing and repaints, or the terminals show the screen before and the renderer knows
// that much (not where their cursors are nor which colours they have set) and updates it.
void checkLastFrame(bool repaint) {
    ScreenView view;
    ModelTerminal exact = unknownTerminal(ConsoleMaxRows, ConsoleMaxColumns, true);
    ModelTerminal larger = unknownTerminal(TerminalMaxRows, TerminalMaxColumns, false);
    if (!repaint) {
        view.known = true;
        view.columns = frames.before.columns;
        view.rows = frames.before.rows;
        std::memcpy(view.cells, frames.before.cells, sizeof view.cells);
        terminalCopyScreen(exact, frames.before);
        terminalCopyScreen(larger, frames.before);
    }
    const std::string frame = screenRender(view, frames.last);
    fuzzCheck(terminalPlay(exact, frame) && terminalPlay(larger, frame),
              "the terminal got a control byte, a C1 code or a sequence the renderer never sends");
    fuzzCheck(terminalShows(exact, frames.last) && terminalShows(larger, frames.last),
              "the terminal does not show the screen");
}

// ---- The file -----------------------------------------------------------------------------

// The file the viewer reads, in a directory of its own that goes when the fuzzer ends.
struct ScratchFile {
    std::filesystem::path directory;
    std::string path;
    ScratchFile() {
        std::string pattern = std::filesystem::temp_directory_path() / "viewer_fuzz_XXXXXX";
        directory = mkdtemp(pattern.data());
        path = directory / "SerLog.txt";
    }
    ~ScratchFile() { std::filesystem::remove_all(directory); }
};

const std::string& viewedFile() {
    static const ScratchFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const bool repaint = provider.ConsumeBool();
    std::vector<int> keys(provider.ConsumeIntegralInRange(0, MaxKeys));
    for (int& key : keys)
        key = provider.PickValueInArray(ViewerKeys);
    const std::string content = provider.ConsumeRemainingBytesAsString();
    std::ofstream(viewedFile(), std::ios::binary | std::ios::trunc) << content;

    openConsole();
    for (int key : keys)
        consoleQueueKey(key);
    consoleQueueKey(27);
    ViewTextFile(viewedFile());
    keepFrame(consoleScreen());

    const std::vector<std::string> lines = modelLines(content);
    Page page;
    page.count = static_cast<int>(lines.size());
    for (const std::string& line : lines)
        page.maxLen = std::max(page.maxLen, static_cast<int>(line.size()));
    for (int key : keys)
        modelKey(page, key);
    if (lines.empty())
        checkNothingShown();
    else
        checkPage(lines, page);
    checkLastFrame(repaint);
    return 0;
}
