/*
 * Resolves a typed name by listing its directory and comparing entries in ASCII upper case, so the
 * file-name part returned is spelled as the listing gives it.
 */
#include "toolkit/files/file_lookup.h"

#include "toolkit/files/file_system.h"
#include "toolkit/text/letter_case.h"

std::optional<std::string> FindFile(const std::string& name) {
    if (name.find_first_of("*?") != std::string::npos) return std::nullopt;
    size_t separator = name.rfind(PathSeparator);
    bool here = separator == std::string::npos;
    std::string directory = here ? "." : name.substr(0, separator + 1);
    std::string base = here ? name : name.substr(separator + 1);
    if (base.empty()) return std::nullopt;
    const std::string upperBase = AsciiUpper(base);
    std::optional<std::string> exact, caseVariant;
    ForEachDirEntry(
        directory, [&](const std::string& entry) { return AsciiUpper(entry) == upperBase; },
        [&](const std::string& entry, int attributes) {
            // Read-only with archive (33) leaves 0 and passes; hidden with archive (34) leaves 2
            // and is skipped.
            if ((attributes & ~(AttrReadOnly | AttrArchive)) != 0) return true;
            std::string path = (here ? "" : directory) + entry;
            if (entry == base) {
                exact = path;
                return false;
            }
            // The first variant is kept, but the listing goes on because the exact name may still
            // come.
            if (!caseVariant) caseVariant = path;
            return true;
        });
    return exact ? exact : caseVariant;
}

bool FileExists(const std::string& name) {
    return FindFile(name).has_value();
}
