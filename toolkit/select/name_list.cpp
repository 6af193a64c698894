#include "toolkit/select/name_list.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/select/dir_listing.h"
#include "toolkit/select/text_fields.h"

namespace {

constexpr int MaskDirectories = 63;  // every kind of entry; the directories are kept
constexpr int MaskFiles = 43;        // files: no directories, devices, FIFOs or dangling links
constexpr int MaskPrintout = 33;     // read-only and archive files only
constexpr int LineWidth = 80;

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Where the trailing run of digits of a text starts.
size_t digitRunStart(const std::string& text) {
    size_t start = text.size();
    while (start > 0 && isDigit(text[start - 1]))
        --start;
    return start;
}

// A number part's value; a run too long for 64 bits counts as the largest value.
int64_t numberValue(const std::string& digits) {
    constexpr int64_t Largest = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (char digit : digits) {
        int next = digit - '0';
        if (value > (Largest - next) / 10) return Largest;
        value = value * 10 + next;
    }
    return value;
}

// What an ordering compares of an entry: its upper-cased copy, split as the ordering splits
// it. Each entry's key is worked out once per sort and exchanged along with the entry, so a
// long list is not upper-cased and split again for every comparison.
struct SortKey {
    int rank = 0;       // directories: "." 0, ".." 1, every other name 2
    std::string major;  // the upper-cased name; numbered names: the extension part; leading
                        // word: the word
    std::string minor;  // numbered names: the stem; leading word: the rest
    int64_t value = 0;  // numbered names and leading word: the number part's value
};

SortKey plainKey(const std::string& name) {
    return {0, KeyUpper(name), "", 0};
}

SortKey numberedKey(const std::string& name) {
    SortKey key;
    std::string number;
    SplitNameNumberExt(KeyUpper(name), key.minor, number, key.major);
    key.value = numberValue(number);
    return key;
}

SortKey leadingWordKey(const std::string& name) {
    SortKey key;
    std::string number;
    SplitWordNumberRest(KeyUpper(name), key.major, number, key.minor);
    key.value = numberValue(number);
    return key;
}

// The tests for "." and ".." look at the entry as it is.
SortKey directoryKey(const std::string& name) {
    int rank = name == "." ? 0 : name == ".." ? 1 : 2;
    return {rank, KeyUpper(name), "", 0};
}

bool plainAfter(const SortKey& a, const SortKey& b) {
    return a.major > b.major;
}

bool numberedAfter(const SortKey& a, const SortKey& b) {
    if (a.major != b.major) return a.major > b.major;
    if (a.minor != b.minor) return a.minor > b.minor;
    return a.value > b.value;
}

// The shorter word comes first; words of one length go by their text.
bool leadingWordAfter(const SortKey& a, const SortKey& b) {
    if (a.major != b.major) {
        if (a.major.size() != b.major.size()) return a.major.size() > b.major.size();
        return a.major > b.major;
    }
    if (a.value != b.value) return a.value > b.value;
    return a.minor > b.minor;
}

// "." never comes after anything, ".." only after "."; every other name comes after both.
bool directoryAfter(const SortKey& a, const SortKey& b) {
    if (a.rank != b.rank) return a.rank > b.rank;
    return a.rank == 2 && a.major > b.major;
}

struct Ordering {
    SortKey (*key)(const std::string& name);
    bool (*after)(const SortKey& a, const SortKey& b);  // a must come after b
};

constexpr Ordering Orderings[] = {{plainKey, plainAfter},
                                  {numberedKey, numberedAfter},
                                  {leadingWordKey, leadingWordAfter},
                                  {directoryKey, directoryAfter}};

// Half the gap, rounded to the nearest integer with an exact half going to the even one.
size_t nextGap(size_t gap) {
    size_t half = gap / 2;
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
    // Names are kept as the directory holds them, blanks and all, so that the name chosen
    // is the file's; a name of blanks alone is one more entry.
    auto take = [&](const std::string& name, int attributes) {
        if (count == capacity) {
            list[static_cast<size_t>(upper)] = NameListOverflowMarker;
            count = upper;
            return false;
        }
        if (!directories || (attributes & AttrDirectory) != 0)
            list[static_cast<size_t>(++count)] = name;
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
    if (ordering < OrderPlain || ordering > OrderDirectories || count < 2) return;
    const Ordering& order = Orderings[ordering];
    std::vector<SortKey> keys(static_cast<size_t>(count) + 1);
    for (size_t i = 1; i <= static_cast<size_t>(count); ++i)
        keys[i] = order.key(list[i]);
    for (size_t gap = static_cast<size_t>(count) / 2; gap > 0; gap = nextGap(gap)) {
        size_t limit = static_cast<size_t>(count) - gap;
        size_t last;
        do {
            last = 0;
            for (size_t i = 1; i <= limit; ++i) {
                if (order.after(keys[i], keys[i + gap])) {
                    std::swap(list[i], list[i + gap]);
                    std::swap(keys[i], keys[i + gap]);
                    last = i;
                }
            }
            limit = last;
        } while (last != 0);
    }
}

void SplitNameNumberExt(const std::string& name, std::string& stem, std::string& number,
                        std::string& extensionPart) {
    size_t dot = name.rfind('.');
    std::string before = name.substr(0, dot);
    extensionPart = dot == std::string::npos ? "" : name.substr(dot);
    size_t digits = digitRunStart(before);
    number = before.substr(digits);
    before.resize(digits);
    stem = std::move(before);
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
    consolePrint(BlankControlBytes(JoinPath(CurrentDirPath(), pattern)), true);
    consolePrint("", true);
    std::string line;
    ListDirEntries(pattern, MaskPrintout, [&](const std::string& name, int) {
        std::string shown = stripExtension ? name.substr(0, name.find('.')) : name;
        std::string cell = FitText(BlankControlBytes(shown), width - 1) + " ";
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
