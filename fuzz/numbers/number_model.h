#pragma once
// The number-text rules written out plainly, with the standard library's own number
// readers doing the arithmetic, for the numbers' fuzz targets to hold the toolkit against.
#include <cstdint>
#include <string>

// The 64 bits a number text reads as.
uint64_t modelNumberText(const std::string& text);
// The real number a baud-rate text reads as.
double modelNumberTextReal(const std::string& text);
// The text with a..z upper-cased (only those) and without leading and trailing blanks.
std::string modelNormalized(const std::string& text);
bool isUpperHexDigit(char ch);
