#include "toolkit/select/dir_listing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "toolkit/console/key_names.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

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

bool partMatches(const std::string& part, const std::string& pattern) {
    return fnmatch(pattern.c_str(), part.c_str(), FNM_NOESCAPE) == 0;
}

bool isDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int kindAttributes(const char* name, unsigned char type) {
    struct stat info;
    if (type == DT_UNKNOWN || type == DT_LNK) {
        if (stat(name, &info) != 0) return AttrSystem;
        if (S_ISDIR(info.st_mode)) return AttrDirectory;
        return S_ISREG(info.st_mode) ? AttrArchive : AttrSystem;
    }
    if (type == DT_DIR) return AttrDirectory;
    return type == DT_REG ? AttrArchive : AttrSystem;
}

int entryAttributes(const char* name, unsigned char type) {
    int attributes = kindAttributes(name, type);
    if (attributes != AttrDirectory && access(name, W_OK) != 0) attributes |= AttrReadOnly;
    if (name[0] == '.') attributes |= AttrHidden;
    return attributes;
}

bool admitted(int attributes, int mask) {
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
    std::unique_ptr<DIR, DirCloser> dir(opendir("."));
    if (!dir) return;
    // A directory that was removed while current still opens, but reads nothing.
    const dirent* entry = readdir(dir.get());
    if (!entry) return;
    for (const char* dotName : {".", ".."}) {
        if (admitted(AttrDirectory, mask) && NameMatchesPattern(dotName, pattern) &&
            !visit(dotName, AttrDirectory))
            return;
    }
    for (; entry; entry = readdir(dir.get())) {
        if (isDotEntry(entry->d_name) || !NameMatchesPattern(entry->d_name, pattern)) continue;
        int attributes = entryAttributes(entry->d_name, entry->d_type);
        if (admitted(attributes, mask) && !visit(entry->d_name, attributes)) return;
    }
}

std::string CurrentDirPath() {
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

void SplitPathName(const std::string& path, std::string& directory, std::string& name) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory.clear();
        name = path;
        return;
    }
    std::string before = path.substr(0, slash);
    name = path.substr(slash + 1);
    directory = std::move(before);
}
