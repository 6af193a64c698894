/*
 * Shows a text file or an array of lines in a full-screen, read-only pager. ViewTextFile resolves
 * the name, reads the lines and hands them to ViewTxtArray, which draws the frame once and then
 * alternates between drawing a page and applying a key until Esc. ViewerState carries the scroll
 * position and text size between those steps. Lines are numbered from 1 throughout, so element 0
 * of the vector is a placeholder that is not shown.
 */
#include "toolkit/console/text_viewer.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/screen_helpers.h"
#include "toolkit/numbers/number_format.h"

namespace {

constexpr int MaxFileLines = 10000;
constexpr int PageRows = 23;
constexpr int PageColumns = 76;
constexpr int LightGrey = 7;
constexpr int Blue = 1;
constexpr int Black = 0;
constexpr int FieldColumn = 66;
const std::string Legend = "<Lf><Rg><Home><End> <Up><Dw><Pu><Pd><CtlPu><CtlPd> <ESC>";

// The directory entry a name refers to: the file-name part is matched without regard to
// case, and only ordinary, visible files count.
std::optional<std::string> findFile(const std::string& name) {
    if (name.find_first_of("*?") != std::string::npos) return std::nullopt;
    size_t slash = name.rfind('/');
    // "docs/Read.me" splits into "docs/" and "Read.me"; a bare name searches "." but its result is
    // returned without a directory.
    std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty() || base[0] == '.') return std::nullopt;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = readdir(dir)) {
        // The first regular file that matches wins, in whatever order readdir gives, when names
        // differ only in case. A directory of that name is passed over and the search goes on.
        if (strcasecmp(entry->d_name, base.c_str()) != 0) continue;
        std::string path = (slash == std::string::npos ? "" : directory) + entry->d_name;
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            found = path;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Stores a line without its trailing blanks.
void storeLine(std::vector<std::string>& lines, std::string line) {
    // For a line that is empty or all blanks, find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
}

// Reads at most 10000 lines; a line ends at a line feed, and a carriage return right
// before it goes with it.
std::vector<std::string> readLines(const std::string& path) {
    // Because of the placeholder, size() is one more than the lines stored, and the tests against
    // MaxFileLines below let in exactly 10000.
    std::vector<std::string> lines(1);  // lines are numbered from 1
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lines;
    std::string current;
    char buffer[65536];
    ssize_t got;
    while (lines.size() <= MaxFileLines && (got = read(fd, buffer, sizeof buffer)) > 0) {
        const char* bufferEnd = buffer + got;
        for (const char* p = buffer; p < bufferEnd && lines.size() <= MaxFileLines;) {
            const char* end = std::find(p, bufferEnd, '\n');
            current.append(p, end);
            p = end;
            // The buffer ended inside a line: current keeps the part read so far and the next read
            // continues it, even between a carriage return and its line feed.
            if (p == bufferEnd) break;
            ++p;
            // Goes before storeLine trims, so that blanks in front of the carriage return are
            // trimmed too.
            if (!current.empty() && current.back() == '\r') current.pop_back();
            storeLine(lines, std::move(current));
            current.clear();
        }
    }
    close(fd);
    // A last line without a line feed still counts; a file that ends in one gets no extra empty
    // line.
    if (!current.empty() && lines.size() <= MaxFileLines) storeLine(lines, std::move(current));
    return lines;
}

// top and left count the lines and columns scrolled out of view, so 0 is the start; maxLen is the
// longest line and count the last line's number.
struct ViewerState {
    int top = 0;
    int left = 0;
    int maxLen = 0;
    int count = 0;
};

void drawFrame(const std::string& title, const ViewerState& view) {
    consoleColor(LightGrey, Blue);
    consoleClear();
    consoleLocate(1, 4);
    consolePrint(title);
    consoleLocate(1, FieldColumn);
    consolePrint("V:" + DecZeroPadStr(view.count, 4) + " H:" + DecZeroPadStr(view.maxLen, 3));
    consoleLocate(25, 4);
    consolePrint(Legend);
}

// Returns exactly PageColumns characters, so each row overwrites the page before it without a
// clear. With left 10, a line of 30 gives 20 characters and 56 blanks; rows past the last line are
// all blank.
std::string windowRowText(const std::vector<std::string>& lines, const ViewerState& view, int row) {
    int k = view.top + row;
    const std::string* line = k <= view.count ? &lines[static_cast<size_t>(k)] : nullptr;
    std::string text(PageColumns, ' ');
    if (line && view.left < static_cast<int>(line->size())) {
        size_t take = std::min<size_t>(PageColumns, line->size() - static_cast<size_t>(view.left));
        for (size_t i = 0; i < take; ++i) {
            char ch = (*line)[static_cast<size_t>(view.left) + i];
            // Tabs, carriage returns and other control bytes show as blanks.
            if (static_cast<uint8_t>(ch) > 32) text[i] = ch;
        }
    }
    return text;
}

void drawPage(const std::vector<std::string>& lines, const ViewerState& view) {
    consoleColor(LightGrey, Blue);
    consoleLocate(25, FieldColumn);
    consolePrint("L:" + DecZeroPadStr(view.top + 1, 4) + " P:" + DecZeroPadStr(view.left + 1, 3));
    consoleColor(LightGrey, Black);
    for (int row = 1; row <= PageRows; ++row) {
        consoleLocate(row + 1, 3);
        consolePrint(windowRowText(lines, view, row));
    }
}

// Applies one upper-cased key; returns false for Esc.
bool applyKey(const std::string& key, ViewerState& view) {
    // Moves may overshoot either end here; the limits below pull them back, and an unknown key
    // changes nothing.
    if (key == KeyDown)
        view.top += 1;
    else if (key == KeyUp)
        view.top -= 1;
    else if (key == KeyCtrlDown)
        view.top += 4;
    else if (key == KeyCtrlUp)
        view.top -= 4;
    else if (key == KeyPgDn)
        view.top += PageRows;
    else if (key == KeyPgUp)
        view.top -= PageRows;
    else if (key == KeyCtrlPgDn)
        view.top = view.count - PageRows;
    else if (key == KeyCtrlPgUp)
        view.top = 0;
    else if (key == KeyHome)
        view.left = 0;
    else if (key == KeyEnd)
        view.left = view.maxLen - PageColumns;
    else if (key == KeyLeft)
        view.left -= 1;
    else if (key == KeyRight)
        view.left += 1;
    else if (key == KeyEsc)
        return false;
    // Upper limits first, lower limits last: a short text never scrolls.
    view.top = std::min(view.top, view.count - PageRows);
    view.left = std::min(view.left, view.maxLen - PageColumns);
    // For 10 lines the upper limit is 10 - 23 = -13, which this raises to 0.
    view.top = std::max(view.top, 0);
    view.left = std::max(view.left, 0);
    return true;
}

}  // namespace

// Follows the viewer's own lookup, so a name in different case is found, while directories, hidden
// files and wildcards give false.
bool FileExists(const std::string& name) {
    return findFile(name).has_value();
}

void ViewTextFile(const std::string& name) {
    std::optional<std::string> path = findFile(name);
    if (!path) return;
    std::vector<std::string> lines = readLines(*path);
    // An unreadable or empty file leaves only the placeholder, so the count is 0 and nothing is
    // shown.
    ViewTxtArray("File: " + name, lines, static_cast<int>(lines.size()) - 1);
}

// Shows lines[1] to lines[count]. A count of 0 returns quietly; one that is negative or beyond the
// last index raises an alert instead of reading outside the vector.
void ViewTxtArray(const std::string& title, const std::vector<std::string>& lines, int count) {
    if (count == 0) return;
    int upperBound = static_cast<int>(lines.size()) - 1;
    if (count < 1 || count > upperBound) {
        std::string message = "ViewTxtArray: Txl Array Overflow " + title + " " + DecStr(count) +
                              " " + DecStr(upperBound);
        ErrorAlert(message);
        return;
    }
    ViewerState view;
    view.count = count;
    for (int k = 1; k <= count; ++k)
        view.maxLen = std::max(view.maxLen, static_cast<int>(lines[static_cast<size_t>(k)].size()));
    drawFrame(title, view);
    std::string key;
    do {
        drawPage(lines, view);
        WaitKey(key);
    } while (applyKey(KeyUpper(key), view));
}
