#pragma once
// The rows of the viewer's text window, 76 cells each: a text line seen from a column on,
// or sixteen bytes of a file in hexadecimal and as characters. The match a search found
// is marked in both.
//
// A hex row: the offset of its first byte (8 hexadecimal digits), two blanks, the bytes
// in hexadecimal with one more blank after the eighth, two blanks, and the bytes as the
// PC draws them. Control bytes (0 to 31) have no character a reader could tell from a
// blank, so their place holds a middle dot in dark grey; every other byte is drawn as it
// is, in light grey.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/console/console_colours.h"

inline constexpr int WindowColumns = 76;
inline constexpr int HexRowBytes = 16;

// Cell attributes (foreground + 16 x background).
inline constexpr uint8_t TextAttr = LightGrey + 16 * Black;
inline constexpr uint8_t PlaceholderAttr = DarkGrey + 16 * Black;
inline constexpr uint8_t MarkAttr = Black + 16 * Yellow;  // the match found

struct WindowRow {
    std::string text;            // WindowColumns bytes
    std::vector<uint8_t> attrs;  // one for each byte of text
};

// Bytes [markStart, markEnd) of a line, or of the file, are marked; an empty range marks
// nothing.
struct MarkRange {
    int64_t start = 0;
    int64_t end = 0;
};

// The line from column left + 1 on, cut or padded to the window; bytes 32 and below show
// as blanks.
WindowRow textWindowRow(std::string_view line, int left, MarkRange mark);
// The hex row of the bytes at file offset `offset` (16, or fewer at the end of the file).
WindowRow hexWindowRow(int64_t offset, std::string_view bytes, MarkRange mark);
// A file offset or length as 8 hexadecimal digits, or "EEEEEEEE" when it needs more.
std::string hexField(int64_t value);
