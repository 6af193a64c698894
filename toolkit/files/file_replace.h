#pragma once
// Replacing a whole file so that a failure, a full disk or a power cut never leaves it
// half written: the tools' saves of the log and of the configuration image.
#include <string>

#include "toolkit/files/file_system.h"

// Puts bytes in place of the file at path, followed by what rest holds from where it stands
// (copied a block at a time, so a huge rest costs no more memory than a small one). rest is
// taken over: it is closed once copied, before the new file goes in place, so that nothing
// holds the old file open when it is replaced (Windows may refuse that). The new
// file is written beside it, always as a new file of its own under a random name, with the
// old file's rights, made whole on disk and put in its place only when it is complete, so a
// failure keeps the previous file. Returns 0, or the system's error.
int ReplaceFileWhole(const std::string& path, const std::string& bytes, FileHandle rest = NoFile);
// "<name> not saved: " and the system's reason, or the reason given.
std::string FileNotSavedText(const std::string& name, int error);
std::string FileNotSavedText(const std::string& name, const std::string& reason);
