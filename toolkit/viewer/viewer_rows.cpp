#include "toolkit/viewer/viewer_rows.h"

#include <algorithm>

namespace {

constexpr int FieldDigits = 8;
constexpr int HexColumn = 10;                 // the first byte's digits
constexpr int CharColumn = 60;                // the first byte's character
constexpr char Placeholder = '\xFA';          // the PC's middle dot
constexpr int64_t LargestField = 0xFFFFFFFF;  // the most 8 digits hold

// Where byte i of a hex row has its two digits: three cells a byte, one more blank
// between the two halves of the row.
int hexCell(int i) {
    return HexColumn + 3 * i + (i >= HexRowBytes / 2 ? 1 : 0);
}

bool marked(MarkRange mark, int64_t at) {
    return at >= mark.start && at < mark.end;
}

}  // namespace

std::string hexField(int64_t value) {
    if (value < 0 || value > LargestField) return std::string(FieldDigits, 'E');
    std::string text(FieldDigits, '0');
    for (int i = FieldDigits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = "0123456789ABCDEF"[value & 15];
    return text;
}

WindowRow textWindowRow(std::string_view line, int left, MarkRange mark) {
    WindowRow row{std::string(WindowColumns, ' '), std::vector<uint8_t>(WindowColumns, TextAttr)};
    for (int i = 0; i < WindowColumns && left + i < static_cast<int>(line.size()); ++i) {
        const auto byte = static_cast<uint8_t>(line[static_cast<size_t>(left + i)]);
        // Tabs, carriage returns and other control bytes show as blanks.
        if (byte > 32) row.text[static_cast<size_t>(i)] = static_cast<char>(byte);
        if (marked(mark, left + i)) row.attrs[static_cast<size_t>(i)] = MarkAttr;
    }
    return row;
}

WindowRow hexWindowRow(int64_t offset, std::string_view bytes, MarkRange mark) {
    WindowRow row{std::string(WindowColumns, ' '), std::vector<uint8_t>(WindowColumns, TextAttr)};
    row.text.replace(0, FieldDigits, hexField(offset));
    const int count = std::min(static_cast<int>(bytes.size()), HexRowBytes);
    for (int i = 0; i < count; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
        const auto hex = static_cast<size_t>(hexCell(i));
        const auto glyph = static_cast<size_t>(CharColumn + i);
        row.text.replace(hex, 2, hexField(byte).substr(FieldDigits - 2));
        row.text[glyph] = byte < 32 ? Placeholder : static_cast<char>(byte);
        if (byte < 32) row.attrs[glyph] = PlaceholderAttr;
        if (!marked(mark, offset + i)) continue;
        // A run of marked bytes is marked as one, the blanks between their digits too.
        const int from = i > 0 && marked(mark, offset + i - 1) ? hexCell(i - 1) + 2 : hexCell(i);
        std::fill(row.attrs.begin() + from, row.attrs.begin() + hexCell(i) + 2, MarkAttr);
        row.attrs[glyph] = MarkAttr;
    }
    return row;
}
