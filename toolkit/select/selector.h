#pragma once
// The file and directory selector: a full-screen chooser with a path field, the current
// directory's subdirectories and its files of one extension. The user moves by changing the
// process's current directory, so a chosen name is relative to the directory the selector
// leaves current; it never goes back to the directory it started in.
#include <string>

#include "toolkit/select/name_list.h"

// What the selector keeps from one call to the next: the entry shown on the first row of each
// list (top) and the current entry (cursor), and the extension of the previous call.
struct SelectorMemory {
    int fileTop = 0;
    int fileCursor = 0;
    int dirTop = 0;
    int dirCursor = 0;
    std::string lastExtension;
};
extern SelectorMemory selectorMemory;

inline constexpr int SelectorListRows = 14;
inline constexpr int SelectorDirUpperBound = 300;
inline constexpr int SelectorFileUpperBound = 2500;

// mode: 1 save (new names, overwrite question), 0 open, -1 open shown in magenta; values below
// 1 all behave as open mode. key: "+" or "-" in open mode steps to the next or previous file
// without showing the screen; on return the last key read, upper-cased (Enter after a step).
// message is shown once and emptied; clearFirst 1 clears the screen first and becomes 0.
void SelectFile(const std::string& title, const std::string& help, std::string& message,
                const std::string& extension, std::string& result, int mode, std::string& key,
                int& clearFirst);
// The selector in directory mode: the answer is the current directory it leaves behind.
void SelectDir(const std::string& title, const std::string& help, std::string& message,
               const std::string& extension, int mode, std::string& key, int& clearFirst);
// Both of the above; kind 1 is file mode, 0 directory mode.
void SelectorScreen(const std::string& title, const std::string& help, std::string& message,
                    const std::string& extension, std::string& result, int mode, std::string& key,
                    int& clearFirst, int kind);

// Keeps the cursor on a shown row (a list shorter than the rows starts at its first entry)
// and draws rows lines of the list from row, column, each a blank, width characters and a
// blank; the cursor's line stands out when highlight is 1.
void DrawListColumn(const NameList& list, int row, int column, int width, int rows, int count,
                    int& top, int& cursor, int highlight);
// Applies Up, Down, PgUp, PgDn, Home or End to a list and empties key; leaves other keys.
void ListNavKey(std::string& key, int rows, int count, int& top, int& cursor);
// Moves the cursor to the first entry whose upper-cased start is at or after prefix, or to the
// last entry when none is.
void ListJumpToPrefix(const std::string& prefix, const NameList& list, int rows, int count,
                      int& top, int& cursor);
