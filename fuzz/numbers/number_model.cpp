/*
 * Reads number texts by cutting them into runs of digits and handing each run to std::from_chars
 * or std::strtod. A prefix letter after "&" picks the base, and runs longer than 64 bits are cut
 * from the left before they are converted. The real-number reader hands letter-prefixed texts to
 * the integer reader and rebuilds other texts in a form strtod accepts. Both readers skip leading
 * blanks themselves and stop at the first character that does not fit.
 */
#include "fuzz/numbers/number_model.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace {

bool isDigitOf(char ch, int base) {
    if (base == 16) return isUpperHexDigit(ch) || (ch >= 'a' && ch <= 'f');
    return ch >= '0' && ch < '0' + base;
}

// The run of digits of base from pos on.
std::string digitRun(const std::string& text, size_t pos, int base) {
    size_t end = pos;
    while (end < text.size() && isDigitOf(text[end], base))
        ++end;
    // Callers keep pos within text.size(), since substr throws beyond it; at the very end the run
    // is empty.
    return text.substr(pos, end - pos);
}

// The value of the last count digits (a string of digits of base that fits 64 bits).
uint64_t lastDigits(const std::string& digits, size_t count, int base) {
    std::string last = digits.size() > count ? digits.substr(digits.size() - count) : digits;
    uint64_t value = 0;
    // An empty run leaves value at 0. Cutting to count digits first matters because from_chars
    // stores nothing when the number is out of range.
    std::from_chars(last.data(), last.data() + last.size(), value, base);
    return value;
}

// Digits of base 16, 8 or 2 with everything beyond 64 bits dropped. For octal, 21 digits
// make 63 bits, the 22nd digit from the end adds its lowest bit as bit 63, and digits
// further left only add multiples of 2^66.
uint64_t radixValue(const std::string& digits, int base) {
    if (base == 16) return lastDigits(digits, 16, 16);
    if (base == 2) return lastDigits(digits, 64, 2);
    uint64_t value = lastDigits(digits, 21, 8);
    if (digits.size() >= 22) value |= uint64_t{digits[digits.size() - 22] & 1u} << 63;
    return value;
}

int prefixBase(char letter) {
    switch (letter) {
        case 'H':
        case 'h':
            return 16;
        case 'B':
        case 'b':
            return 2;
        case 'O':
        case 'o':
            return 8;
        default:
            return 0;
    }
}

size_t firstNonBlank(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return pos;
}

bool readSign(const std::string& text, size_t& pos) {
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++] == '-';
    return false;
}

}  // namespace

bool isUpperHexDigit(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
}

std::string modelNormalized(const std::string& text) {
    std::string upper = text;
    for (char& ch : upper) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
    size_t first = firstNonBlank(upper);
    size_t last = upper.size();
    while (last > first && upper[last - 1] == ' ')
        --last;
    return upper.substr(first, last - first);
}

uint64_t modelNumberText(const std::string& text) {
    size_t pos = firstNonBlank(text);
    if (pos < text.size() && text[pos] == '&') {
        // "&H1F" skips two characters and gives 31; "&17" has no base letter, so it skips only the
        // "&" and reads as octal 15.
        int base = pos + 1 < text.size() ? prefixBase(text[pos + 1]) : 0;
        size_t digits = pos + (base ? 2 : 1);
        if (!base) base = 8;
        return radixValue(digitRun(text, digits, base), base);
    }
    bool negative = readSign(text, pos);
    const std::string digits = digitRun(text, pos, 10);
    uint64_t magnitude = 0;
    auto read = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // from_chars leaves magnitude at 0 on overflow, so the largest value is set here.
    if (read.ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<uint64_t>::max();
    // Unsigned wrap-around gives the two's complement bits: "-5" becomes 2^64 - 5.
    return negative ? 0 - magnitude : magnitude;
}

double modelNumberTextReal(const std::string& text) {
    size_t pos = firstNonBlank(text);
    // The cast through int64_t makes "&HFFFFFFFFFFFFFFFF" read as -1.0. Without a base letter,
    // "&17" falls through, finds no decimal digits and gives 0.
    if (pos + 1 < text.size() && text[pos] == '&' && prefixBase(text[pos + 1]))
        return static_cast<double>(static_cast<int64_t>(modelNumberText(text)));
    bool negative = readSign(text, pos);
    std::string mantissa = digitRun(text, pos, 10);
    pos += mantissa.size();
    if (pos < text.size() && text[pos] == '.') {
        std::string fraction = digitRun(text, pos + 1, 10);
        mantissa += "." + fraction;
        pos += 1 + fraction.size();
    }
    if (mantissa.find_first_of("0123456789") == std::string::npos) return 0;
    std::string exponent = "0";
    // strtod knows no "D" exponent, so the number is rebuilt with "e": "1.5D-3" becomes "1.5e-3".
    // An exponent letter without digits, as in "2E+", leaves the exponent at 0.
    if (pos < text.size() && std::string("EeDd").find(text[pos]) != std::string::npos) {
        ++pos;
        bool negativeExponent = readSign(text, pos);
        const std::string digits = digitRun(text, pos, 10);
        if (!digits.empty()) exponent = (negativeExponent ? "-" : "") + digits;
    }
    const std::string number = mantissa + "e" + exponent;
    double value = std::strtod(number.c_str(), nullptr);
    return negative ? -value : value;
}
