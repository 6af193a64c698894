/*
 * Folds case byte by byte in its own copy of the text.
 */
#include "toolkit/text/letter_case.h"

std::string AsciiUpper(std::string text) {
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return text;
}
