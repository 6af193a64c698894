/*
 * Matches directory entries against wildcard patterns and takes paths apart or joins them. A
 * listing passes each name through the pattern test first, and an entry that passes still needs
 * attributes within the mask before the caller's visitor sees it. Nothing is kept between calls.
 */
#include "toolkit/select/dir_listing.h"

#include "toolkit/console/key_names.h"

namespace {

struct NameParts {
    std::string stem;
    std::string extension;
};

// Names are compared with the same a..z folding the screens apply to key strings.
NameParts splitAtLastDot(const std::string& text) {
    std::string upper = KeyUpper(text);
    auto dot = upper.rfind('.');
    if (dot == std::string::npos) return {upper, ""};
    return {upper.substr(0, dot), upper.substr(dot + 1)};
}

// * stands for any run of characters, ? for any one; every other character for itself.
bool partMatches(const std::string& part, const std::string& pattern) {
    size_t p = 0, t = 0;
    // The last * seen and where its run ends, so a mismatch can lengthen that run by one character
    // and retry. "A1AB" against "*AB" fails at "1", retries from there, then matches at the second
    // "A".
    size_t starPattern = std::string::npos, starText = 0;
    while (t < part.size()) {
        // A * is a wildcard even where the name holds a * itself.
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == part[t])) {
            ++p;
            ++t;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left over may stand for empty runs; anything else left needs a character the name
    // lacks.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool admitted(int attributes, int mask) {
    // One bit outside the mask rejects the entry: 16 fails mask 43, 32 passes.
    return (attributes & ~mask) == 0;
}

}  // namespace

bool NameMatchesPattern(const std::string& name, const std::string& pattern) {
    NameParts nameParts = splitAtLastDot(name);
    NameParts patternParts = splitAtLastDot(pattern);
    return partMatches(nameParts.stem, patternParts.stem) &&
           partMatches(nameParts.extension, patternParts.extension);
}

void ListDirEntries(const std::string& pattern, int mask, const DirEntryVisitor& visit) {
    ForEachDirEntry(
        ".", [&](const std::string& name) { return NameMatchesPattern(name, pattern); },
        [&](const std::string& name, int attributes) {
            // A masked-out entry answers true, as a visitor wanting more does, so skipping it does
            // not end the listing.
            return !admitted(attributes, mask) || visit(name, attributes);
        });
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == PathSeparator) return directory + name;
    return directory + PathSeparator + name;
}

void SplitPathName(const std::string& path, std::string& directory, std::string& name) {
    auto separator = path.rfind(PathSeparator);
    if (separator == std::string::npos) {
        directory.clear();
        name = path;
        return;
    }
    // Copied before name is assigned, since path may be the same string as name.
    std::string before = path.substr(0, separator);
    name = path.substr(separator + 1);
    directory = std::move(before);
}
