#pragma once
// The directory listing service the selector reads its lists from. It delivers the entries of
// the current directory that match a wildcard pattern and an attribute mask, each with the
// attribute bits of a PC file system (file_system.h says how each system's entries get them).
#include <string>

#include "toolkit/files/file_system.h"

// Delivers every entry of the current directory whose name matches pattern and whose
// attributes all lie within mask. A directory that cannot be read delivers nothing.
void ListDirEntries(const std::string& pattern, int mask, const DirEntryVisitor& visit);

// Wildcard match without regard to letter case. Pattern and name are each split at their last
// "." into a stem and an extension (a name without "." has an empty extension), and the two
// parts are matched separately with * and ?. So "*.*" matches every name, "." and ".."
// included, "*.TXT" the names whose last extension is TXT, and "*." the names without one.
bool NameMatchesPattern(const std::string& name, const std::string& pattern);

// directory, the path separator and name, without doubling the separator of a root.
std::string JoinPath(const std::string& directory, const std::string& name);
// Splits a path at its last separator ("/" on Linux, "\" on Windows): "/log/a.txt" gives
// "/log" and "a.txt", "/a.txt" gives an empty directory and "a.txt", a path without a
// separator an empty directory and the whole path; C:\LOG\A.TXT gives C:\LOG and A.TXT.
void SplitPathName(const std::string& path, std::string& directory, std::string& name);
