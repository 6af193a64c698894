// The selector's token readers on arbitrary text, delimiters and start positions.
// Properties, for ReadTokenDelim, ReadToken, ReadNumberToken and ReadQuotedToken:
// - each gives the token, value, position and found flag of the reading rules (checked
//   against a model written with the string searches of the standard library);
// - positions only advance and stay within the text's length + 1; a position past that
//   is left alone;
// - tokens are pieces of the text; reading token after token from position 1 gives back
//   the text without its delimiters, and every reader's walk ends.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "fuzz/fuzz_check.h"
#include "toolkit/select/text_fields.h"

namespace {

const std::string Blanks{" ,\t"};
const std::string NumberChars{"0123456789:;+-"};

struct Reading {
    std::string token;
    int32_t value = 0;
    int position = 0;
    bool found = false;
};

bool operator==(const Reading& a, const Reading& b) {
    return a.token == b.token && a.value == b.value && a.position == b.position &&
           a.found == b.found;
}

// Where reading starts (0-based), or nothing when the position lies past the end.
bool startOf(const std::string& text, int position, size_t& start) {
    start = static_cast<size_t>(std::max(position, 1) - 1);
    return start < text.size();
}

int positionOf(size_t index) {
    return static_cast<int>(index) + 1;
}

size_t orEnd(size_t index, const std::string& text) {
    return index == std::string::npos ? text.size() : index;
}

Reading modelToken(const std::string& text, int position, const std::string& delimiters) {
    size_t start = 0;
    if (!startOf(text, position, start)) return {"", 0, position, false};
    size_t first = orEnd(text.find_first_not_of(delimiters, start), text);
    size_t end = orEnd(text.find_first_of(delimiters, first), text);
    return {text.substr(first, end - first), 0, positionOf(end), end > first};
}

// The leading signed decimal number of a run, in its low 32 bits.
int32_t leadingNumber(const std::string& run) {
    size_t digits = run[0] == '+' || run[0] == '-' ? 1 : 0;
    uint32_t value = 0;
    for (; digits < run.size() && run[digits] >= '0' && run[digits] <= '9'; ++digits)
        value = value * 10 + static_cast<uint32_t>(run[digits] - '0');
    return static_cast<int32_t>(run[0] == '-' ? 0 - value : value);
}

Reading modelNumber(const std::string& text, int position) {
    size_t start = 0;
    if (!startOf(text, position, start)) return {"", 0, position, false};
    size_t first = orEnd(text.find_first_not_of(Blanks, start), text);
    size_t end = orEnd(text.find_first_not_of(NumberChars, first), text);
    if (end == first) return {"", 0, positionOf(end), false};
    return {"", leadingNumber(text.substr(first, end - first)), positionOf(end), true};
}

Reading modelQuoted(const std::string& text, int position) {
    size_t start = 0;
    if (!startOf(text, position, start)) return {"", 0, position, false};
    size_t open = orEnd(text.find_first_not_of(Blanks, start), text);
    if (open == text.size() || text[open] != '"') return {"", 0, positionOf(open), false};
    size_t close = text.find('"', open + 1);
    if (close == std::string::npos) return {"", 0, positionOf(text.size()), false};
    return {text.substr(open + 1, close - open - 1), 0, positionOf(close + 1), true};
}

Reading readDelim(const std::string& text, int position, const std::string& delimiters) {
    Reading read{"stale", 7, position, true};
    ReadTokenDelim(text, read.position, delimiters, read.token, read.found);
    read.value = 0;
    return read;
}

Reading readToken(const std::string& text, int position) {
    Reading read{"stale", 7, position, true};
    ReadToken(text, read.position, read.token, read.found);
    read.value = 0;
    return read;
}

Reading readNumber(const std::string& text, int position) {
    Reading read{"", 7, position, true};
    ReadNumberToken(text, read.position, read.value, read.found);
    return read;
}

Reading readQuoted(const std::string& text, int position) {
    Reading read{"stale", 7, position, true};
    ReadQuotedToken(text, read.position, read.token, read.found);
    read.value = 0;
    return read;
}

// What holds for every reading from a given position, whatever the reader.
void checkReading(const std::string& text, int position, const Reading& read) {
    const int end = positionOf(text.size());
    if (static_cast<size_t>(std::max(position, 1)) > text.size()) {
        fuzzCheck(read.position == position && !read.found, "a reading past the end of the text");
        return;
    }
    fuzzCheck(read.position >= std::max(position, 1), "a position that went back");
    fuzzCheck(read.position <= end, "a position beyond the text's length + 1");
    fuzzCheck(text.find(read.token) != std::string::npos, "a token that is not in the text");
    fuzzCheck(read.found || read.token.empty(), "a token without found");
}

// Reads token after token from position 1 with one reader; the walk must end, each step
// must move on, and the tokens joined must be the text without its delimiters.
template <typename Reader>
std::string walk(const std::string& text, Reader reader) {
    std::string joined;
    int position = 1;
    for (size_t steps = 0;; ++steps) {
        fuzzCheck(steps <= text.size(), "a walk through the text that does not end");
        const Reading read = reader(text, position);
        if (!read.found) break;
        fuzzCheck(read.position > position, "a token found without moving on");
        joined += read.token;
        position = read.position;
    }
    return joined;
}

std::string withoutAny(const std::string& text, const std::string& characters) {
    std::string kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                 [&](char ch) { return characters.find(ch) == std::string::npos; });
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const int position = provider.ConsumeIntegralInRange(-2, 300);
    const std::string delimiters = provider.ConsumeRandomLengthString(4);
    const std::string text = provider.ConsumeRemainingBytesAsString();

    const Reading delim = readDelim(text, position, delimiters);
    checkReading(text, position, delim);
    fuzzCheck(delim == modelToken(text, position, delimiters), "ReadTokenDelim against its rules");
    const Reading token = readToken(text, position);
    checkReading(text, position, token);
    fuzzCheck(token == modelToken(text, position, Blanks), "ReadToken against its rules");
    const Reading number = readNumber(text, position);
    checkReading(text, position, number);
    fuzzCheck(number == modelNumber(text, position), "ReadNumberToken against its rules");
    const Reading quoted = readQuoted(text, position);
    checkReading(text, position, quoted);
    fuzzCheck(quoted == modelQuoted(text, position), "ReadQuotedToken against its rules");

    fuzzCheck(
        walk(text, [&](const std::string& t, int p) { return readDelim(t, p, delimiters); }) ==
            withoutAny(text, delimiters),
        "the tokens of ReadTokenDelim are not the text without its delimiters");
    fuzzCheck(walk(text, readToken) == withoutAny(text, Blanks),
              "the tokens of ReadToken are not the text without blanks, commas and tabs");
    walk(text, readNumber);
    walk(text, readQuoted);
    return 0;
}
