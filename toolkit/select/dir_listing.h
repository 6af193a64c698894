#pragma once
// The directory listing service the selector reads its lists from. It delivers the entries of
// the current directory that match a wildcard pattern and an attribute mask, each with the
// attribute bits of a PC file system, worked out from what POSIX says about the entry:
//   directory 16   a directory (symbolic links are followed)
//   hidden 2       a name that starts with "." (the entries "." and ".." themselves excepted)
//   read-only 1    a file this process may not write (access(W_OK) fails)
//   archive 32     an ordinary file
//   system 4       anything else: devices, fifos, sockets, dangling links
//   volume 8       never delivered (there is no volume label entry)
// "." and ".." come first, in every directory the root included (at the root ".." is the root
// itself, as `cd ..` there shows); the other entries follow in the order the file system
// keeps them.
#include <functional>
#include <string>

inline constexpr int AttrReadOnly = 1;
inline constexpr int AttrHidden = 2;
inline constexpr int AttrSystem = 4;
inline constexpr int AttrVolumeLabel = 8;
inline constexpr int AttrDirectory = 16;
inline constexpr int AttrArchive = 32;

// Called once per delivered entry, in listing order; returning false ends the listing.
using DirEntryVisitor = std::function<bool(const std::string& name, int attributes)>;

// Delivers every entry of the current directory whose name matches pattern and whose
// attributes all lie within mask. A directory that cannot be read delivers nothing.
void ListDirEntries(const std::string& pattern, int mask, const DirEntryVisitor& visit);

// Wildcard match without regard to letter case. Pattern and name are each split at their last
// "." into a stem and an extension (a name without "." has an empty extension), and the two
// parts are matched separately with * and ?. So "*.*" matches every name, "." and ".."
// included, "*.TXT" the names whose last extension is TXT, and "*." the names without one.
bool NameMatchesPattern(const std::string& name, const std::string& pattern);

// The current directory's full path, as getcwd gives it ("/" at the root).
std::string CurrentDirPath();
// directory + "/" + name, without doubling the "/" of the root.
std::string JoinPath(const std::string& directory, const std::string& name);
// Splits a path at its last "/": "/log/a.txt" gives "/log" and "a.txt", "/a.txt" gives an
// empty directory and "a.txt", a path without "/" an empty directory and the whole path.
void SplitPathName(const std::string& path, std::string& directory, std::string& name);
