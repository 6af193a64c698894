/*
 * Strips leading blanks and checks the length before folding the digits into 32 bits.
 */
#include "toolkit/numbers/hex_str.h"

#include <algorithm>

#include "toolkit/console/console.h"
#include "toolkit/numbers/number_text.h"

int32_t HexStrToInt(std::string& text) {
    // For blanks alone the search gives npos, which min cuts to the whole length.
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    if (text.empty() || text.size() > 8) {
        consolePrintKept("Too long hexa string!");
        consoleExit(0);
    }
    uint32_t value = 0;
    for (char c : text)
        value = value * 16 + static_cast<uint32_t>(std::max(0, DigitValue(c, 16)));
    // Eight digits fill all 32 bits, so "FFFFFFFF" returns -1.
    return static_cast<int32_t>(value);
}
