#pragma once
// Texts for rxlogctl's JSON reports.
#include <string>

// bytes as a JSON string, quotes included. Valid UTF-8 is kept as it is; a byte that is
// not part of valid UTF-8 (a file name in another encoding) becomes the character of the
// same number, \u0080 to \u00FF, so the report stays valid JSON.
std::string JsonString(const std::string& bytes);
