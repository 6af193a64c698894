// The number-text reader on arbitrary text. Properties: NumberTextValue gives the 64 bits
// the number-text rules give (checked against a model built on the standard library's
// readers), NumberTextReal the same real number as the C library's strtod reads from the
// number part of the text, never a NaN, and DigitValue agrees with the digits of each base.
#include <cmath>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/numbers/number_model.h"
#include "toolkit/numbers/number_text.h"

namespace {

int modelDigitValue(char ch, int base) {
    const std::string digits = "0123456789ABCDEF";
    size_t upper = digits.find(ch >= 'a' && ch <= 'f' ? static_cast<char>(ch - 32) : ch);
    return upper != std::string::npos && static_cast<int>(upper) < base ? static_cast<int>(upper)
                                                                        : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzCheck(static_cast<uint64_t>(NumberTextValue(text)) == modelNumberText(text),
              "NumberTextValue against the number-text rules");
    const double real = NumberTextReal(text);
    fuzzCheck(!std::isnan(real), "NumberTextReal gave a NaN");
    fuzzCheck(real == modelNumberTextReal(text), "NumberTextReal against strtod");
    if (size > 0) {
        for (int base = 2; base <= 16; ++base)
            fuzzCheck(DigitValue(text[0], base) == modelDigitValue(text[0], base),
                      "DigitValue against the digits of the base");
    }
    return 0;
}
