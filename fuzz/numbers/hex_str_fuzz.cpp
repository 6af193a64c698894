// HexStrToInt's arithmetic path, on texts of 1 to 8 characters once the leading blanks are
// gone (anything else ends the program by design). Properties: the caller's text is left
// without its leading blanks, and the value is that of the text read as 32-bit hexadecimal
// with every character that is no hexadecimal digit counted as a 0.
#include <charconv>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/numbers/number_model.h"
#include "toolkit/numbers/hex_str.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || size - first > 8) return 0;
    const std::string trimmed = text.substr(first);
    std::string zeroed = trimmed;
    for (char& ch : zeroed) {
        if (!isUpperHexDigit(ch) && !(ch >= 'a' && ch <= 'f')) ch = '0';
    }
    uint32_t expected = 0;
    std::from_chars(zeroed.data(), zeroed.data() + zeroed.size(), expected, 16);

    const int32_t value = HexStrToInt(text);
    fuzzCheck(text == trimmed, "the caller's text keeps its leading blanks");
    fuzzCheck(static_cast<uint32_t>(value) == expected, "HexStrToInt against 32-bit hexadecimal");
    return 0;
}
