/*
 * Reads a search text on the bottom row and finds its bytes in lines held in memory or in a file.
 * The prompt loop redraws the row before each wait and ends only on Enter or Esc. Its result goes
 * through searchBytes, which either passes the text on or decodes hexadecimal pairs, before one of
 * the two finders scans line by line from a given place. Lines count from 1 and columns from 0,
 * and a match never spans two lines in the in-memory search.
 */
#include "toolkit/viewer/viewer_search.h"

#include <cctype>

#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"

namespace {

constexpr int PromptRow = 25;
constexpr int PromptColumn = 4;
const std::string PromptText = "Find: ";
// The bottom row up to column 79; column 80 stays as it is, so nothing scrolls.
const std::string BlankRow(79, ' ');

void drawPrompt(const std::string& typed) {
    consoleColor(LightGrey, Blue);
    consoleLocate(PromptRow, 1);
    consolePrint(BlankRow);
    consoleLocate(PromptRow, PromptColumn, 1);
    consolePrint(PromptText + typed);
}

// Applies one key to the text being typed.
void typeKey(std::string& typed, const std::string& key) {
    // Keys that are not exactly one byte long are not text, so they leave the typed text alone.
    // Control bytes below 32 other than Backspace are dropped silently too.
    if (key.size() != 1) return;
    const auto byte = static_cast<uint8_t>(key[0]);
    if (byte == 8 || byte == 127) {  // Backspace, Ctrl+Backspace
        if (!typed.empty()) typed.pop_back();
    } else if (byte >= 32) {
        // The prompt fills columns 4 to 9, so 69 typed characters take columns 10 to 78 and the
        // cursor still fits in column 79.
        if (typed.size() < SearchTextLimit)
            typed += key;
        else
            consoleBeep();
    }
}

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    const int upper = std::toupper(static_cast<unsigned char>(ch));
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

}  // namespace

std::string searchPrompt() {
    // Read before the first drawPrompt, which switches the cursor on.
    const bool cursorShown = consoleScreen().cursorVisible;
    std::string typed;
    std::string key;
    for (;;) {
        drawPrompt(typed);
        WaitKey(key);
        if (key == KeyEnter) break;
        if (key == KeyEsc) {
            typed.clear();
            break;
        }
        typeKey(typed, key);
    }
    consoleLocate(0, 0, cursorShown ? 1 : 0);
    return typed;
}

std::optional<std::string> searchBytes(const std::string& typed) {
    // An empty text comes back as an empty value, not as nullopt, and both finders answer it with
    // no match.
    if (typed.size() < 2 || typed[0] != '&' || (typed[1] != 'H' && typed[1] != 'h')) return typed;
    std::string digits;
    for (char ch : typed.substr(2)) {
        if (ch == ' ') continue;
        if (hexDigit(ch) < 0) return std::nullopt;
        digits += ch;
    }
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    // Two digits make one byte: "41" gives 4 * 16 + 1 = 65.
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(hexDigit(digits[i]) * 16 + hexDigit(digits[i + 1]));
    return bytes;
}

std::optional<LineMatch> findInLines(const std::vector<std::string>& lines, int count,
                                     const std::string& bytes, int line, int64_t column) {
    if (bytes.empty()) return std::nullopt;
    // The start column counts for the first line only and is then reset to 0. Entry 0 of lines is
    // never read, so lines needs at least count + 1 entries.
    for (int k = std::max(line, 1); k <= count; ++k, column = 0) {
        const std::string& text = lines[static_cast<size_t>(k)];
        const size_t at = text.find(bytes, static_cast<size_t>(std::max<int64_t>(column, 0)));
        if (at != std::string::npos) return LineMatch{k, static_cast<int64_t>(at)};
    }
    return std::nullopt;
}

std::optional<LineMatch> findInFileLines(FileBytes& file, const LineIndex& index,
                                         const std::string& bytes, int line, int64_t column) {
    if (bytes.empty()) return std::nullopt;
    for (int k = std::max(line, 1); k <= index.count(); ++k, column = 0) {
        const auto at = static_cast<size_t>(k);
        const int64_t start = index.starts[at];
        const int64_t found = fileBytesFind(file, bytes, start + std::max<int64_t>(column, 0),
                                            start + index.lengths[at]);
        // The offset found is relative to the file, so taking off the line's start gives the
        // column.
        if (found >= 0) return LineMatch{k, found - start};
    }
    return std::nullopt;
}
