/*
 * Scans typed text with a shared 1-based position and shapes strings for fixed-width fields. Each
 * reader turns the position into an index, skips delimiters, takes what it accepts and writes the
 * position back, so readers of different kinds can be chained over one text. A reader that starts
 * past the end returns without touching the position. The trimming and fitting functions keep no
 * state and return new strings.
 */
#include "toolkit/select/text_fields.h"

#include <algorithm>

namespace {

const std::string TokenDelimiters{" ,\t"};

// Colon and semicolon directly follow '9' in ASCII, so one range covers them and the digits.
bool isNumberChar(char ch) {
    return (ch >= '0' && ch <= ';') || ch == '+' || ch == '-';
}

// Where a reader starts: the 0-based index of position, or the text's length when the
// position is past the end (the reader then returns at once).
size_t startIndex(const std::string& text, int position) {
    // The clamp comes before the cast: a negative number cast to size_t would be huge and land at
    // the end of the text, not the start.
    size_t index = static_cast<size_t>(std::max(position, 1) - 1);
    return std::min(index, text.size());
}

size_t skipDelimiters(const std::string& text, size_t index, const std::string& delimiters) {
    while (index < text.size() && delimiters.find(text[index]) != std::string::npos)
        ++index;
    return index;
}

// The leading decimal number of a run (optional sign, then digits), kept to its low 32 bits.
int32_t leadingNumber(const std::string& run) {
    size_t index = 0;
    bool negative = false;
    // Reading run[0] needs a non-empty run, which ReadNumberToken ensures.
    if (run[0] == '+' || run[0] == '-') {
        negative = run[0] == '-';
        ++index;
    }
    // Unsigned arithmetic wraps where a signed overflow would be undefined: "4294967297" gives 1.
    uint32_t value = 0;
    for (; index < run.size() && run[index] >= '0' && run[index] <= '9'; ++index)
        value = value * 10u + static_cast<uint32_t>(run[index] - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

void positionAt(int& position, size_t index) {
    position = static_cast<int>(index) + 1;
}

}  // namespace

void ReadTokenDelim(const std::string& text, int& position, const std::string& delimiters,
                    std::string& token, bool& found) {
    token.clear();
    found = false;
    size_t index = startIndex(text, position);
    if (index == text.size()) return;
    index = skipDelimiters(text, index, delimiters);
    size_t start = index;
    while (index < text.size() && delimiters.find(text[index]) == std::string::npos)
        ++index;
    // In "ab,cd" from position 1 the token is "ab" and the position becomes 3, the comma, which
    // the next call skips.
    positionAt(position, index);
    if (index == start) return;
    token = text.substr(start, index - start);
    found = true;
}

void ReadToken(const std::string& text, int& position, std::string& token, bool& found) {
    ReadTokenDelim(text, position, TokenDelimiters, token, found);
}

void ReadNumberToken(const std::string& text, int& position, int32_t& value, bool& found) {
    value = 0;
    found = false;
    size_t index = startIndex(text, position);
    if (index == text.size()) return;
    index = skipDelimiters(text, index, TokenDelimiters);
    size_t start = index;
    while (index < text.size() && isNumberChar(text[index]))
        ++index;
    positionAt(position, index);
    // At a character such as 'x' the position stays on it, so repeating the call makes no
    // progress. A lone "-" or ":" does count as found, with value 0.
    if (index == start) return;
    value = leadingNumber(text.substr(start, index - start));
    found = true;
}

void ReadQuotedToken(const std::string& text, int& position, std::string& token, bool& found) {
    token.clear();
    found = false;
    size_t index = startIndex(text, position);
    if (index == text.size()) return;
    index = skipDelimiters(text, index, TokenDelimiters);
    if (index == text.size() || text[index] != '"') {
        positionAt(position, index);
        return;
    }
    size_t close = text.find('"', index + 1);
    // An unclosed quote uses up the rest of the text.
    if (close == std::string::npos) {
        positionAt(position, text.size());
        return;
    }
    // Two adjacent quotes give an empty token with found true, so only found tells it from a
    // failure.
    token = text.substr(index + 1, close - index - 1);
    found = true;
    positionAt(position, close + 1);
}

std::string TrimBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    // Without this return, substr would throw on a text of blanks only.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string FitText(const std::string& text, int width) {
    std::string fitted = text.substr(0, static_cast<size_t>(std::max(width, 0)));
    fitted.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    return fitted;
}

std::string FitTextEllipsis(const std::string& text, int width) {
    if (static_cast<int>(text.size()) <= width) return FitText(text, width);
    // With width 8, "selector.cpp" becomes "selec...".
    return FitText(text, width - 3) + "...";
}

std::string BlankControlBytes(std::string text) {
    for (char& ch : text) {
        // Where char is signed, bytes from 128 up are negative and would be blanked too without
        // the cast.
        if (static_cast<unsigned char>(ch) < ' ') ch = ' ';
    }
    return text;
}
