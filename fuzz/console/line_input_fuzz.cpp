// The line input on arbitrary keys, and its first-field cut on arbitrary lines.
// Properties of FirstInputField: the field follows the cutting rules (blanks and tabs
// skipped, a quoted field up to the next quote, else up to the first comma), is a piece of
// the line, and holds at most 4096 bytes.
// Properties of consoleInput, fed key strings through the headless console after a prompt:
// it returns the first field of the line the keys edit (checked against a model of the
// editing keys), beeps exactly when the model refuses a key, leaves the screen 80 x 25
// showing the prompt and the line as a window onto them (scrolled or not), keeps the cursor
// on the screen and puts back its visibility.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/line_editor.h"
#include "toolkit/text/input_field.h"

namespace {

constexpr size_t MaxFieldBytes = 4096;
constexpr size_t Columns = ConsoleMaxColumns;
constexpr size_t ScreenCells = ConsoleMaxColumns * ConsoleMaxRows;
// Every key redraws the whole line, so a short script keeps the runs fast; it also stays
// below the 512 keys the key queue holds.
constexpr size_t MaxKeys = 160;
// Prompts past the bottom-right cell make the screen scroll before the line starts.
constexpr int MaxPromptLength = 2100;

std::string modelFirstField(const std::string& line) {
    size_t pos = 0;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    const bool quoted = pos < line.size() && line[pos] == '"';
    const char end = quoted ? '"' : ',';
    std::string field;
    for (pos += quoted ? 1 : 0; pos < line.size() && line[pos] != end; ++pos)
        field += line[pos];
    return field.substr(0, MaxFieldBytes);
}

void checkFirstField(const std::string& line) {
    const std::string field = FirstInputField(line);
    fuzzCheck(field.size() <= MaxFieldBytes, "a first field over 4096 bytes");
    fuzzCheck(line.find(field) != std::string::npos, "a first field that is not in the line");
    fuzzCheck(field == modelFirstField(line), "a first field cut against the rules");
}

// The line as the editing keys make it; a key that does not fit is refused with a beep.
struct ModelLine {
    std::string text;
    size_t pos = 0;
    size_t capacity = 0;
    int beeps = 0;
};

void modelInsert(ModelLine& line, const std::string& text) {
    if (line.text.size() + text.size() > line.capacity) {
        ++line.beeps;
        return;
    }
    line.text.insert(line.pos, text);
    line.pos += text.size();
}

void modelExtendedKey(ModelLine& line, int scan) {
    const size_t size = line.text.size();
    switch (scan) {
        case 83:  // Del: the character under the cursor; at the end of the line a beep
            if (line.pos < size)
                line.text.erase(line.pos, 1);
            else
                ++line.beeps;
            break;
        case 75:  // Left
            line.pos -= line.pos > 0 ? 1 : 0;
            break;
        case 77:  // Right
            line.pos += line.pos < size ? 1 : 0;
            break;
        case 71:  // Home
            line.pos = 0;
            break;
        case 79:  // End
            line.pos = size;
            break;
        case 72:  // Up one screen row, when the line reaches that far
            line.pos -= line.pos >= Columns ? Columns : 0;
            break;
        case 80:  // Down one screen row
            line.pos += line.pos + Columns <= size ? Columns : 0;
            break;
        default:
            break;
    }
}

// Applies one key code; true when it ends the line.
bool modelKey(ModelLine& line, int key) {
    if (key >= ConsoleExtendedKey) {
        modelExtendedKey(line, key - ConsoleExtendedKey);
        return false;
    }
    if (key == 13 || key == 10) return true;
    if (key >= 32) modelInsert(line, std::string(1, static_cast<char>(key)));
    if (key == 8 && line.pos > 0) line.text.erase(--line.pos, 1);
    if (key == 9) modelInsert(line, std::string(8 - line.pos % 8, ' '));
    if (key == 27) line = ModelLine{"", 0, line.capacity, line.beeps};
    return false;
}

// The keys of the script: byte 255 and the next byte are an extended key, any other byte an
// ordinary one.
std::vector<int> scriptKeys(const std::string& bytes) {
    std::vector<int> keys;
    for (size_t pos = 0; pos < bytes.size() && keys.size() < MaxKeys; ++pos) {
        auto byte = static_cast<uint8_t>(bytes[pos]);
        if (byte == 255 && pos + 1 < bytes.size())
            keys.push_back(ConsoleExtendedKey + static_cast<uint8_t>(bytes[++pos]));
        else
            keys.push_back(byte);
    }
    keys.push_back(13);
    return keys;
}

// Row r (0-based) of the prompt and line as they would stand on an endless screen.
std::string shownRow(const std::string& shown, size_t r) {
    std::string row = r * Columns < shown.size() ? shown.substr(r * Columns, Columns) : "";
    row.resize(Columns, ' ');
    return row;
}

// The screen must show the prompt and the line, scrolled up by some number of rows.
bool screenShows(const std::string& shown) {
    for (size_t scrolled = 0; scrolled * Columns <= shown.size(); ++scrolled) {
        bool same = true;
        for (int row = 1; row <= ConsoleMaxRows && same; ++row)
            same = headlessRow(row) == shownRow(shown, scrolled + static_cast<size_t>(row) - 1);
        if (same) return true;
    }
    return false;
}

void checkLineInput(const std::string& prompt, bool question, bool cursorShown,
                    const std::vector<int>& keys) {
    headlessOpen();
    consoleLocate(1, 1, cursorShown ? 1 : 0);
    for (int key : keys)
        headlessKey(consoleKeyString(key));
    const std::string shownPrompt = question ? prompt + "? " : prompt;
    ModelLine line;
    line.capacity = ScreenCells - (shownPrompt.size() % Columns + 1);
    for (int key : keys) {
        if (modelKey(line, key)) break;
    }

    const std::string field = consoleInput(prompt, question);
    fuzzCheck(field == modelFirstField(line.text), "the field of a line the keys did not make");
    fuzzCheck(headlessBeeps() == line.beeps, "a beep without a refused key, or none for one");
    const ConsoleScreen& screen = consoleScreen();
    fuzzCheck(screen.columns == ConsoleMaxColumns && screen.rows == ConsoleMaxRows,
              "the screen changed its size");
    fuzzCheck(screen.cursorRow >= 1 && screen.cursorRow <= screen.rows && screen.cursorCol >= 1 &&
                  screen.cursorCol <= screen.columns,
              "the cursor left the screen");
    fuzzCheck(screen.cursorVisible == cursorShown, "the cursor's visibility was not put back");
    fuzzCheck(screenShows(shownPrompt + line.text), "the screen does not show the typed line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const int promptLength = provider.ConsumeIntegralInRange(0, MaxPromptLength);
    const bool question = provider.ConsumeBool();
    const bool cursorShown = provider.ConsumeBool();
    const std::string bytes = provider.ConsumeRemainingBytesAsString();

    checkFirstField(bytes);
    checkLineInput(std::string(static_cast<size_t>(promptLength), '>'), question, cursorShown,
                   scriptKeys(bytes));
    return 0;
}
