#pragma once
// The viewer's search: the text typed at its prompt on the bottom row, what bytes that
// text stands for, and the search through the lines of the text view.
//
// A search text is looked for byte for byte as typed (upper and lower case differ). One
// that starts with "&H" (or "&h") stands for the bytes its pairs of hexadecimal digits
// give instead, blanks between them allowed: "&H0D0A" is a carriage return and a line feed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/files/file_bytes.h"
#include "toolkit/viewer/line_index.h"

// The longest text the prompt takes: the prompt row has room for no more.
inline constexpr size_t SearchTextLimit = 69;

// Reads a search text on the bottom row (light grey on blue, the cursor shown after the
// text): bytes 32 to 255 are typed, Backspace takes the last one back, Enter ends. Returns
// the text; Esc gives the empty text, as does Enter on an empty one. Keys are taken as
// they come, not upper-cased.
std::string searchPrompt();

// The bytes a search text stands for; nothing for a text starting with "&H" that is not
// followed by pairs of hexadecimal digits.
std::optional<std::string> searchBytes(const std::string& typed);

// Where a search through lines 1..count found its bytes.
struct LineMatch {
    int line;
    int64_t column;  // 0 = the line's first byte
};

// The first occurrence of `bytes` inside one line, from line `line`, byte `column` on.
std::optional<LineMatch> findInLines(const std::vector<std::string>& lines, int count,
                                     const std::string& bytes, int line, int64_t column);
// The same through the lines of a file, reading each line's bytes from the file.
std::optional<LineMatch> findInFileLines(FileBytes& file, const LineIndex& index,
                                         const std::string& bytes, int line, int64_t column);
