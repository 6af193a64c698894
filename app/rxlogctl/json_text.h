#pragma once
// Texts for rxlogctl's JSON reports.
#include <string>

// bytes as a JSON string, quotes included. Valid UTF-8 is kept as it is; a byte that is
// not part of valid UTF-8 (a file name in another encoding) becomes the escape \udc80 to
// \udcff, the surrogate escape of Python's os.fsdecode, so the report stays JSON and a script
// gets the name's exact bytes back with os.fsencode.
std::string JsonString(const std::string& bytes);
