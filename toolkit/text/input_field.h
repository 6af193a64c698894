#pragma once
// The first field of a typed line, as the console's line input reads it and rxlogctl reads
// a command's text: leading blanks and tabs skipped, then either the text between double
// quotes (to the end of the line when the closing quote is missing) or the text up to the
// first comma; at most 4096 bytes.
#include <string>

std::string FirstInputField(const std::string& line);
