#include "toolkit/select/selector.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "toolkit/console/console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/line_editor.h"
#include "toolkit/console/screen_helpers.h"
#include "toolkit/files/file_lookup.h"
#include "toolkit/select/dir_listing.h"
#include "toolkit/select/text_fields.h"

SelectorMemory selectorMemory;

namespace {

enum Focus { FocusPath = 1, FocusDirs = 2, FocusFiles = 3 };

constexpr int FileMode = 1;
constexpr int PromptRow = 24;
constexpr int LegendBodyWidth = 57;
constexpr int64_t PrefixPauseTenths = 12;  // a pause this long starts a new type-ahead prefix

const std::string CtrlAKey{"\x01"};
const std::string OverwriteQuestion{" File Already Exists! Continue [N]?"};
const std::string SelectAllQuestion{" Select All Files, Sure [N]?"};
const std::string DirectoriesHeader{" Directories:                      "};
const std::string ListKeys{"Lf Rg Tab Up Dw Pup Pdw Home End A-Z 0-9"};
const std::array<const std::string*, 6> CursorKeys{&KeyUp,   &KeyDown, &KeyPgUp,
                                                   &KeyPgDn, &KeyHome, &KeyEnd};

// One call of the selector: its lists, focus, legends and type-ahead state.
struct SelectorCall {
    int kind;
    bool save;
    int modeColour;
    std::array<std::string, 3> legends;  // path field, directory list, file list
    int focus;
    NameList dirs = NameList(SelectorDirUpperBound + 1);
    NameList files = NameList(SelectorFileUpperBound + 1);
    int dirCount = 0;
    int fileCount = 0;
    std::string prefix;
    int64_t prefixTime = 0;
    bool reread = true;
};

// The two lists of a call with their positions in the selector memory.
struct ListView {
    const NameList& list;
    int count;
    int& top;
    int& cursor;
};

ListView dirView(const SelectorCall& call) {
    return {call.dirs, call.dirCount, selectorMemory.dirTop, selectorMemory.dirCursor};
}
ListView fileView(const SelectorCall& call) {
    return {call.files, call.fileCount, selectorMemory.fileTop, selectorMemory.fileCursor};
}

int64_t nowTenths() {
    return (consoleClockMs() + 50) / 100;
}

void printAt(int row, int column, const std::string& text, int foreground, int background) {
    consoleLocate(row, column, 0);
    consoleColor(foreground, background);
    consolePrint(text);
}

void clearDark() {
    consoleColor(std::nullopt, DarkGrey);
    consoleClear();
}

void applyCursorRule(int rows, int count, int& top, int& cursor) {
    cursor = std::max(std::min(cursor, count), 1);
    if (cursor > top + rows - 1) top = cursor - rows + 1;
    if (cursor < top) top = cursor;
}

int modeColourOf(int mode) {
    if (mode == 1) return Red;
    return mode == -1 ? Magenta : Blue;
}

std::array<std::string, 3> legendsOf(int kind, bool save) {
    const bool fileMode = kind == FileMode;
    const std::string prefix = fileMode ? "File Sel Keys: " : "Dir Sel Keys: ";
    const std::string path = fileMode ? "Lf Rg Tab A-Z" : "Lf Rg Tab A-Z Enter";
    const std::string dirs = ListKeys + " Enter Esc" + (save ? " Ins" : "");
    const std::string files =
        fileMode ? ListKeys + " Enter Esc" + (save ? " Ins" : " Ctrl-A") : ListKeys + " Esc";
    return {prefix + FitText(path, LegendBodyWidth), prefix + FitText(dirs, LegendBodyWidth),
            prefix + FitText(files, LegendBodyWidth)};
}

SelectorCall startCall(int kind, int mode) {
    SelectorCall call;
    call.kind = kind;
    call.save = mode >= 1;
    call.modeColour = modeColourOf(mode);
    call.legends = legendsOf(kind, call.save);
    call.focus = kind == FileMode ? FocusFiles : FocusPath;
    call.prefixTime = nowTenths();
    return call;
}

std::string entryUnderCursor(const ListView& view) {
    return view.count > 0 ? view.list[static_cast<size_t>(view.cursor)] : "";
}

void drawDirs(const SelectorCall& call, int highlight) {
    ListView view = dirView(call);
    DrawListColumn(view.list, 7, 2, 33, SelectorListRows, view.count, view.top, view.cursor,
                   highlight);
}

void drawFiles(const SelectorCall& call, int highlight) {
    ListView view = fileView(call);
    DrawListColumn(view.list, 7, 38, 40, SelectorListRows, view.count, view.top, view.cursor,
                   highlight);
}

void drawScreen(const SelectorCall& call, const std::string& title, const std::string& help,
                std::string& message, const std::string& extension) {
    const bool pathFocus = call.focus == FocusPath;
    printAt(2, 2, " " + FitText(title, 76) + " ", White, call.modeColour);
    printAt(4, 2, " Path:", White, call.modeColour);
    printAt(4, 8, " " + FitTextEllipsis(BlankControlBytes(CurrentDirPath()), 70) + " ",
            pathFocus ? Black : LightGrey, pathFocus ? White : Black);
    printAt(6, 2, DirectoriesHeader, White, call.modeColour);
    drawDirs(call, call.focus == FocusDirs);
    printAt(6, 38, " " + FitText("Files: *." + extension, 40) + " ", White, call.modeColour);
    drawFiles(call, call.focus == FocusFiles);
    printAt(22, 3, call.legends[static_cast<size_t>(call.focus - 1)], LightGrey, DarkGrey);
    consolePrint("", true);
    if (message.empty()) {
        printAt(PromptRow, 3, FitText(help, 77), White, DarkGrey);
    } else {
        printAt(PromptRow, 3, " " + FitText(message, 75), White, LightRed);
        message.clear();
    }
}

// Blanks the prompt row for a question or a name prompt whose field starts at column.
void openPromptRow(int column, int foreground, int background) {
    printAt(PromptRow, 1, std::string(78, ' '), LightGrey, DarkGrey);
    printAt(PromptRow, column, std::string(static_cast<size_t>(80 - column), ' '), foreground,
            background);
}

// Only Y or y confirms; the answer is not upper-cased.
bool confirmed(const std::string& question) {
    openPromptRow(38, White, LightRed);
    printAt(PromptRow, 38, question, White, LightRed);
    consolePrint("", true);
    std::string answer;
    WaitKey(answer);
    return answer == "Y" || answer == "y";
}

std::string askName(const std::string& prompt, int column) {
    openPromptRow(column, Black, White);
    consoleLocate(PromptRow, column, 1);
    return TrimBlanks(consoleInput(prompt, true));
}

// After a name prompt the loop draws everything anew on a dark screen.
void backToDarkScreen() {
    consoleLocate(0, 0, 0);
    clearDark();
}

bool finish(const std::string& chosen, std::string& result) {
    result = chosen;
    ClearScreen();
    return true;
}

// A change the file system refuses (a missing directory, a name that is no directory such as
// the overflow marker) leaves the current directory as it was; nothing is reported.
void changeDirectory(const std::string& path) {
    if (!path.empty()) ChangeDirectory(path);
}

// Where Enter on a directory entry leads: "." to the root, ".." to the parent, any other entry
// into that subdirectory. Both go from the current directory itself, not from its path: from
// a directory removed while it was shown (it has no path any more) ".." still leads to the
// parent and a subdirectory nowhere.
std::string directoryOfEntry(const std::string& entry) {
    return entry == "." ? RootOfDirectory(CurrentDirPath()) : entry;
}

// A choice is made only in a directory that is still there. One removed while it was shown
// is treated like a refused change: the lists are read again (they are empty now) and the
// user moves on from there.
bool chooseHere(SelectorCall& call, const std::string& chosen, std::string& result) {
    if (CurrentDirPath().empty()) {
        call.reread = true;
        return false;
    }
    return finish(chosen, result);
}

bool enterKey(SelectorCall& call, std::string& result) {
    if (call.focus == FocusDirs) {
        changeDirectory(directoryOfEntry(entryUnderCursor(dirView(call))));
        call.reread = true;
        selectorMemory.fileTop = selectorMemory.fileCursor = 1;
        selectorMemory.dirTop = selectorMemory.dirCursor = 1;
        return false;
    }
    const bool fileMode = call.kind == FileMode;
    if (call.focus == FocusFiles && fileMode) {
        if (call.save && !confirmed(OverwriteQuestion)) return false;
        return chooseHere(call, entryUnderCursor(fileView(call)), result);
    }
    if (call.focus == FocusPath && !fileMode)
        return chooseHere(call, entryUnderCursor(fileView(call)), result);
    return false;
}

// The file-list entry a typed name refers to: the file of exactly that name, else the first
// whose name matches it without regard to case; 0 when there is none.
int listedFile(const ListView& view, const std::string& name) {
    int caseVariant = 0;
    for (int i = 1; i <= view.count; ++i) {
        const std::string& entry = view.list[static_cast<size_t>(i)];
        if (entry == name) return i;
        if (caseVariant == 0 && KeyUpper(entry) == KeyUpper(name)) caseVariant = i;
    }
    return caseVariant;
}

// A new file name typed in save mode gets the extension unless it already names it. A name
// that is new ends the selector. An existing one (letter case ignored, dot-files included)
// puts the file cursor on that very file, so that Enter then asks about it, and returns it,
// before overwriting; the file list is read again first, so that it holds a file made since.
// A file that an overflowing list has no room for is not taken for a new name either.
bool newFileName(SelectorCall& call, const std::string& extension, std::string& result) {
    drawFiles(call, 0);
    std::string name = askName(" New File:", 38);
    if (!name.empty()) {
        if (name.find("." + extension) == std::string::npos) name += "." + extension;
        ReadDirList(extension, 0, call.files, call.fileCount);
        ListView view = fileView(call);
        const int entry = listedFile(view, name);
        if (entry > 0) {
            view.cursor = entry;
            applyCursorRule(SelectorListRows, view.count, view.top, view.cursor);
        } else if (!FileExists(name) && chooseHere(call, name, result)) {
            return true;
        }
    }
    backToDarkScreen();
    return false;
}

// A directory that cannot be made is not reported; the lists are read again either way.
// Inside a directory removed while it was shown nothing is made.
void newDirectory(SelectorCall& call) {
    drawDirs(call, 0);
    std::string name = askName(" Make New dir:", 2);
    const std::string here = CurrentDirPath();
    if (!name.empty() && !here.empty()) MakeDirectory(JoinPath(here, name));
    call.reread = true;
    backToDarkScreen();
}

void resetPrefix(SelectorCall& call) {
    call.prefix.clear();
    call.prefixTime = nowTenths();
}

// Keys typed less than 1.2 seconds apart build up one prefix.
void typeAhead(SelectorCall& call, const std::string& key) {
    int64_t now = nowTenths();
    call.prefix = now - call.prefixTime >= PrefixPauseTenths ? key : call.prefix + key;
    call.prefixTime = now;
    ListView view = call.focus == FocusDirs ? dirView(call) : fileView(call);
    ListJumpToPrefix(call.prefix, view.list, SelectorListRows, view.count, view.top, view.cursor);
}

bool isCursorKey(const std::string& key) {
    return std::any_of(CursorKeys.begin(), CursorKeys.end(),
                       [&](const std::string* name) { return key == *name; });
}

bool isLetter(const std::string& key) {
    return key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
}

bool isDigitKey(const std::string& key) {
    return key.size() == 1 && key[0] >= '0' && key[0] <= '9';
}

// A cursor key on a list moves that list; on the path field it is swallowed.
bool usedAsCursorKey(const SelectorCall& call, std::string& key) {
    if (call.focus == FocusPath) return isCursorKey(key);
    ListView view = call.focus == FocusDirs ? dirView(call) : fileView(call);
    ListNavKey(key, SelectorListRows, view.count, view.top, view.cursor);
    return key.empty();
}

// Acts on a key that is not a cursor key; true when the selector returns.
bool actOnKey(SelectorCall& call, const std::string& extension, std::string& result,
              const std::string& key) {
    const bool onFiles = call.focus == FocusFiles;
    const bool fileMode = call.kind == FileMode;
    if (key == KeyRight || key == KeyTab) {
        call.focus = call.focus % 3 + 1;
        resetPrefix(call);
    } else if (key == KeyLeft || key == KeyShiftTab) {
        call.focus = (call.focus + 1) % 3 + 1;
        resetPrefix(call);
    } else if (key == KeyEnter) {
        return enterKey(call, result);
    } else if (key == CtrlAKey) {
        if (onFiles && fileMode && !call.save && confirmed(SelectAllQuestion))
            return finish("", result);
    } else if (key == KeyIns) {
        if (onFiles && fileMode && call.save) return newFileName(call, extension, result);
        if (call.focus == FocusDirs && call.save) newDirectory(call);
    } else if (isLetter(key) || isDigitKey(key)) {
        if (call.focus != FocusPath) {
            typeAhead(call, key);
            return false;
        }
        // A letter goes to the root of that drive; a digit only re-reads.
        if (isLetter(key)) changeDirectory(DriveRoot(key[0]));
        call.reread = true;
    } else if (key == KeyEsc) {
        return finish("", result);
    } else if (key == " ") {
        call.reread = true;
    } else {
        result.clear();
        return true;
    }
    return false;
}

// Steps the file cursor to the next or previous file without showing the screen.
void quickStep(const std::string& extension, std::string& result, std::string& key,
               int& clearFirst) {
    NameList files(SelectorFileUpperBound + 1);
    int count = 0;
    ReadDirList(extension, 0, files, count);
    int& cursor = selectorMemory.fileCursor;
    cursor += key == "+" ? 1 : -1;
    cursor = std::max(std::min(cursor, count), 1);
    key = KeyEnter;
    result = count > 0 ? files[static_cast<size_t>(cursor)] : "";
    clearFirst = 0;
    clearDark();
}

}  // namespace

void SelectFile(const std::string& title, const std::string& help, std::string& message,
                const std::string& extension, std::string& result, int mode, std::string& key,
                int& clearFirst) {
    SelectorScreen(title, help, message, extension, result, mode, key, clearFirst, FileMode);
}

void SelectDir(const std::string& title, const std::string& help, std::string& message,
               const std::string& extension, int mode, std::string& key, int& clearFirst) {
    std::string unused;
    SelectorScreen(title, help, message, extension, unused, mode, key, clearFirst, 0);
}

void SelectorScreen(const std::string& title, const std::string& help, std::string& message,
                    const std::string& extension, std::string& result, int mode, std::string& key,
                    int& clearFirst, int kind) {
    SelectorMemory& memory = selectorMemory;
    if (extension != memory.lastExtension) {
        memory.fileTop = memory.fileCursor = 1;
        memory.lastExtension = extension;
    }
    if ((key == "+" || key == "-") && kind == FileMode && mode < 1) {
        quickStep(extension, result, key, clearFirst);
        return;
    }
    memory.fileTop = std::max(memory.fileTop, 1);
    memory.dirTop = std::max(memory.dirTop, 1);
    if (clearFirst == 1) {
        clearFirst = 0;
        clearDark();
    }
    SelectorCall call = startCall(kind, mode);
    for (;;) {
        if (call.reread) {
            ReadDirList(extension, 1, call.dirs, call.dirCount);
            ReadDirList(extension, 0, call.files, call.fileCount);
            call.reread = false;
            resetPrefix(call);  // what was typed named an entry of the lists shown before
        }
        drawScreen(call, title, help, message, extension);
        WaitKey(key);
        key = KeyUpper(key);
        if (usedAsCursorKey(call, key)) continue;
        if (actOnKey(call, extension, result, key)) return;
    }
}

void DrawListColumn(const NameList& list, int row, int column, int width, int rows, int count,
                    int& top, int& cursor, int highlight) {
    if (rows > count) top = 1;
    applyCursorRule(rows, count, top, cursor);
    for (int i = 1; i <= rows; ++i) {
        int entry = top + i - 1;
        std::string text = entry <= count ? list[static_cast<size_t>(entry)] : "";
        bool bar = entry == cursor && highlight == 1;
        printAt(row + i - 1, column, " " + FitTextEllipsis(BlankControlBytes(text), width) + " ",
                bar ? Black : LightGrey, bar ? White : Black);
    }
}

void ListNavKey(std::string& key, int rows, int count, int& top, int& cursor) {
    const int bottom = top + rows - 1;
    if (key == KeyUp) {
        --cursor;
    } else if (key == KeyDown) {
        ++cursor;
    } else if (key == KeyPgUp) {
        cursor = cursor == top ? cursor - rows : top;
    } else if (key == KeyPgDn) {
        cursor = cursor == bottom ? cursor + rows : bottom;
    } else if (key == KeyHome) {
        cursor = 1;
    } else if (key == KeyEnd) {
        cursor = count;
    } else {
        applyCursorRule(rows, count, top, cursor);
        return;
    }
    key.clear();
    applyCursorRule(rows, count, top, cursor);
}

void ListJumpToPrefix(const std::string& prefix, const NameList& list, int rows, int count,
                      int& top, int& cursor) {
    const size_t length = prefix.size();
    cursor = count + 1;
    for (int i = 1; i <= count; ++i) {
        std::string start = list[static_cast<size_t>(i)].substr(0, length);
        start.resize(length, '\0');
        if (KeyUpper(start) >= prefix) {
            cursor = i;
            break;
        }
    }
    applyCursorRule(rows, count, top, cursor);
}
