#include "toolkit/select/name_list.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/select/dir_listing.h"
#include "toolkit/select/text_fields.h"

namespace {

constexpr int MaskDirectories = 63;  // every kind of entry; the directories are kept
constexpr int MaskFiles = 47;        // everything but directories
constexpr int MaskPrintout = 33;     // read-only and archive files only
constexpr int LineWidth = 80;

using ComesAfter = bool (*)(const std::string& a, const std::string& b);

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Where the trailing run of digits of a text starts.
size_t digitRunStart(std::string_view text) {
    size_t start = text.size();
    while (start > 0 && isDigit(text[start - 1]))
        --start;
    return start;
}

// A number part's value; a run too long for 64 bits counts as the largest value.
int64_t numberValue(std::string_view digits) {
    constexpr int64_t Largest = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (char digit : digits) {
        int next = digit - '0';
        if (value > (Largest - next) / 10) return Largest;
        value = value * 10 + next;
    }
    return value;
}

unsigned char upper(char ch) {
    auto byte = static_cast<unsigned char>(ch);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Compares the upper-cased forms of two texts byte by byte, the shorter first when one is the
// start of the other: below, at or above 0. Folding as it goes spares the orderings an
// upper-cased copy of both entries for every comparison of a long list.
int compareUpper(std::string_view a, std::string_view b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (upper(a[i]) != upper(b[i])) return upper(a[i]) < upper(b[i]) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

struct NameParts {
    std::string_view stem;
    std::string_view number;
    std::string_view extension;  // from the last ".", the dot included
};

// Upper-casing moves neither dots nor digits, so a name splits where its upper-cased copy
// would.
NameParts splitName(std::string_view name) {
    size_t dot = name.rfind('.');
    std::string_view before = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
    size_t digits = digitRunStart(before);
    return {before.substr(0, digits), before.substr(digits), extension};
}

std::string withoutLeadingBlanks(const std::string& name) {
    size_t first = name.find_first_not_of(' ');
    return first == std::string::npos ? "" : name.substr(first);
}

bool plainAfter(const std::string& a, const std::string& b) {
    return compareUpper(a, b) > 0;
}

bool numberedAfter(const std::string& a, const std::string& b) {
    NameParts x = splitName(a);
    NameParts y = splitName(b);
    if (int order = compareUpper(x.extension, y.extension)) return order > 0;
    if (int order = compareUpper(x.stem, y.stem)) return order > 0;
    return numberValue(x.number) > numberValue(y.number);
}

bool leadingWordAfter(const std::string& a, const std::string& b) {
    std::string wordA, numberA, restA, wordB, numberB, restB;
    SplitWordNumberRest(KeyUpper(a), wordA, numberA, restA);
    SplitWordNumberRest(KeyUpper(b), wordB, numberB, restB);
    if (wordA != wordB) {
        if (wordA.size() != wordB.size()) return wordA.size() > wordB.size();
        return wordA > wordB;
    }
    int64_t valueA = numberValue(numberA);
    int64_t valueB = numberValue(numberB);
    if (valueA != valueB) return valueA > valueB;
    return restA > restB;
}

bool directoryAfter(const std::string& a, const std::string& b) {
    if (a == ".") return false;
    if (a == "..") return b == ".";
    return b == "." || b == ".." || plainAfter(a, b);
}

constexpr ComesAfter Orderings[] = {plainAfter, numberedAfter, leadingWordAfter, directoryAfter};

// Half the gap, rounded to the nearest integer with an exact half going to the even one.
int nextGap(int gap) {
    int half = gap / 2;
    if (gap % 2 == 1 && half % 2 == 1) ++half;
    return half;
}

}  // namespace

void ReadDirList(const std::string& extension, int kind, NameList& list, int& count) {
    const bool directories = kind == 1;
    const int upper = static_cast<int>(list.size()) - 1;
    const int capacity = upper - 1;
    count = 0;
    if (upper < 1) return;
    auto take = [&](const std::string& listed, int attributes) {
        std::string name = withoutLeadingBlanks(listed);
        if (name.empty()) return false;
        if (count == capacity) {
            list[static_cast<size_t>(upper)] = NameListOverflowMarker;
            count = upper;
            return false;
        }
        if (!directories || (attributes & AttrDirectory) != 0)
            list[static_cast<size_t>(++count)] = std::move(name);
        return true;
    };
    if (directories) {
        ListDirEntries("*.*", MaskDirectories, take);
        SortNameList(list, count, OrderDirectories);
    } else {
        ListDirEntries("*." + extension, MaskFiles, take);
        SortNameList(list, count, extension == "*" ? OrderPlain : OrderNumbered);
    }
}

void SortNameList(NameList& list, int count, int ordering) {
    if (ordering < OrderPlain || ordering > OrderDirectories) return;
    const ComesAfter after = Orderings[ordering];
    for (int gap = count / 2; gap > 0; gap = nextGap(gap)) {
        int limit = count - gap;
        int last;
        do {
            last = 0;
            for (int i = 1; i <= limit; ++i) {
                auto& entry = list[static_cast<size_t>(i)];
                auto& partner = list[static_cast<size_t>(i + gap)];
                if (after(entry, partner)) {
                    std::swap(entry, partner);
                    last = i;
                }
            }
            limit = last;
        } while (last != 0);
    }
}

void SplitNameNumberExt(const std::string& name, std::string& stem, std::string& number,
                        std::string& extensionPart) {
    NameParts parts = splitName(name);
    std::string stemText(parts.stem), numberText(parts.number), extensionText(parts.extension);
    stem = std::move(stemText);
    number = std::move(numberText);
    extensionPart = std::move(extensionText);
}

void SplitWordNumberRest(const std::string& text, std::string& word, std::string& number,
                         std::string& rest) {
    int position = 1;
    std::string token;
    bool found;
    ReadToken(text, position, token, found);
    if (!found) {
        word.clear();
        number.clear();
        rest = TrimBlanks(text);
        return;
    }
    std::string after = text.substr(static_cast<size_t>(position - 1));
    size_t digits = digitRunStart(token);
    number = TrimBlanks(token.substr(digits));
    word = TrimBlanks(token.substr(0, digits));
    rest = TrimBlanks(after);
}

void PrintFileList(const std::string& extension, int width, bool stripExtension) {
    const std::string pattern = "*." + extension;
    consolePrint("Files: ");
    consolePrint(JoinPath(CurrentDirPath(), pattern), true);
    consolePrint("", true);
    std::string line;
    ListDirEntries(pattern, MaskPrintout, [&](const std::string& name, int) {
        if (withoutLeadingBlanks(name).empty()) return false;
        std::string shown = stripExtension ? name.substr(0, name.find('.')) : name;
        std::string cell = FitText(shown, width - 1) + " ";
        if (line.size() + cell.size() > LineWidth) {
            consolePrint(line, line.size() != LineWidth);
            line = std::move(cell);
        } else {
            line += cell;
        }
        return true;
    });
    if (!line.empty()) consolePrint(line, true);
    if (line.size() != LineWidth) consolePrint("", true);
}
