#pragma once
// Finding a file by a name typed on the PC's terms: the file-name part compared without regard
// to case, and only ordinary, visible files counted. The viewer opens the file it finds; the
// file selector asks whether a typed name is taken. Built on the file system's listings, so
// the same on every system.
#include <optional>
#include <string>

// The directory entry a name refers to, with the name's directory part in front: the file of
// exactly that name, else one whose file-name part matches it without regard to case. Only
// ordinary, visible files count (read-only and archive are the attributes they may carry);
// a name holding a wildcard (* or ?) finds nothing.
std::optional<std::string> FindFile(const std::string& name);
// Whether FindFile finds a file for the name.
bool FileExists(const std::string& name);
