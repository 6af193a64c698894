#include "toolkit/console/line_editor.h"

#include <cstdint>

#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/text/input_field.h"

namespace {

constexpr int InputPollMs = 25;

// The line being edited and where it stands on the screen: it starts at startRow, startCol
// and runs on across the window's rows; the screen shows shownLength of its bytes.
struct LineEdit {
    std::string line;
    size_t pos = 0;
    int startRow = 1;
    int startCol = 1;
    size_t shownLength = 0;
};

int windowRows() {
    return consoleScreen().rows;
}

int windowColumns() {
    return consoleScreen().columns;
}

size_t lineCapacity(const LineEdit& edit) {
    return static_cast<size_t>(windowRows() * windowColumns() - edit.startCol);
}

int linearOffset(const LineEdit& edit, size_t index) {
    return edit.startCol - 1 + static_cast<int>(index);
}

// The screen row of character index of the line; below the view until it is brought in.
int rowOf(const LineEdit& edit, size_t index) {
    return edit.startRow + linearOffset(edit, index) / windowColumns();
}

// Scrolls the window until character index of the line lies in the view.
void bringIntoView(LineEdit& edit, size_t index) {
    for (int row = rowOf(edit, index); row > windowRows(); --row) {
        consoleScrollUp();
        --edit.startRow;
    }
}

// Places the cursor at character index of the line, scrolling when it lies below the view.
void placeCursor(LineEdit& edit, size_t index) {
    bringIntoView(edit, index);
    consoleLocate(rowOf(edit, index), linearOffset(edit, index) % windowColumns() + 1);
}

// Shows the line, blanking what is left of a longer line shown before.
void redrawLine(LineEdit& edit) {
    std::string shown = edit.line;
    if (shown.size() < edit.shownLength) shown.append(edit.shownLength - shown.size(), ' ');
    if (!shown.empty()) bringIntoView(edit, shown.size() - 1);
    consoleLocate(edit.startRow, edit.startCol);
    consolePrint(shown);
    edit.shownLength = edit.line.size();
    placeCursor(edit, edit.pos);
}

void insertText(LineEdit& edit, const std::string& text) {
    if (edit.line.size() + text.size() > lineCapacity(edit)) {
        consoleBeep();
        return;
    }
    edit.line.insert(edit.pos, text);
    edit.pos += text.size();
}

// Applies one key; returns true when the key ends the edit.
bool editKey(LineEdit& edit, const std::string& key) {
    const size_t width = static_cast<size_t>(windowColumns());
    if (key == KeyEnter || key == KeyCtrlEnter) return true;
    if (key.size() == 1 && static_cast<uint8_t>(key[0]) >= ' ') {
        insertText(edit, key);
    } else if (key == KeyBackspace) {
        if (edit.pos > 0) edit.line.erase(--edit.pos, 1);
    } else if (key == KeyTab) {
        insertText(edit, std::string(8 - edit.pos % 8, ' '));
    } else if (key == KeyEsc) {
        edit.line.clear();
        edit.pos = 0;
    } else if (key == KeyDel) {
        if (edit.pos < edit.line.size())
            edit.line.erase(edit.pos, 1);
        else
            consoleBeep();
    } else if (key == KeyLeft) {
        if (edit.pos > 0) --edit.pos;
    } else if (key == KeyRight) {
        if (edit.pos < edit.line.size()) ++edit.pos;
    } else if (key == KeyHome) {
        edit.pos = 0;
    } else if (key == KeyEnd) {
        edit.pos = edit.line.size();
    } else if (key == KeyUp) {
        if (edit.pos >= width) edit.pos -= width;
    } else if (key == KeyDown) {
        if (edit.pos + width <= edit.line.size()) edit.pos += width;
    }
    return false;
}

}  // namespace

std::string consoleInput(const std::string& prompt, bool question) {
    consolePrint(question ? prompt + "? " : prompt);
    // A prompt that filled the bottom row still owes its line end: printing nothing more
    // makes it (the window scrolls), so typing starts on a new row.
    consolePrint("");
    const bool wasVisible = consoleScreen().cursorVisible;
    LineEdit edit;
    edit.startRow = consoleCursorRow();
    edit.startCol = consoleCursorCol();
    consoleLocate(0, 0, 1);
    for (;;) {
        std::string key = consoleInkey();
        if (key.empty()) {
            consoleSleep(InputPollMs);
            continue;
        }
        if (editKey(edit, key)) break;
        redrawLine(edit);
    }
    placeCursor(edit, edit.line.size());
    consoleLocate(0, 0, wasVisible ? 1 : 0);
    consolePrint("", true);
    return FirstInputField(edit.line);
}
