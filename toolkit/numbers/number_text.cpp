#include "toolkit/numbers/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

constexpr uint64_t AllBits = std::numeric_limits<uint64_t>::max();

// Where the digits of an "&" number start and in which base; `lettered` tells "&H", "&O"
// and "&B" apart from a bare "&".
struct RadixPrefix {
    int base;
    size_t digits;
    bool lettered;
};

size_t SkipBlanks(const std::string& text, size_t pos) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return pos;
}

std::optional<RadixPrefix> FindRadixPrefix(const std::string& text, size_t pos) {
    if (pos >= text.size() || text[pos] != '&') return std::nullopt;
    if (pos + 1 < text.size()) {
        switch (std::toupper(static_cast<unsigned char>(text[pos + 1]))) {
            case 'H':
                return RadixPrefix{16, pos + 2, true};
            case 'O':
                return RadixPrefix{8, pos + 2, true};
            case 'B':
                return RadixPrefix{2, pos + 2, true};
            default:
                break;
        }
    }
    return RadixPrefix{8, pos + 1, false};
}

// Reads the digits of `base` from `pos` up to the first other character and moves `pos`
// past them. Hexadecimal, octal and binary push leading digits out of the 64 bits; a
// decimal number too large for them reads as all bits set.
uint64_t ReadDigits(const std::string& text, size_t& pos, int base) {
    uint64_t value = 0;
    bool saturated = false;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos], base);
        if (digit < 0) break;
        const auto d = static_cast<uint64_t>(digit);
        saturated = saturated || (base == 10 && value > (AllBits - d) / 10);
        value = value * static_cast<uint64_t>(base) + d;
    }
    return saturated ? AllBits : value;
}

// Moves past an optional "+" or "-"; true for "-".
bool ReadSign(const std::string& text, size_t& pos) {
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return false;
    return text[pos++] == '-';
}

int64_t DecimalValue(const std::string& text, size_t pos) {
    const bool negative = ReadSign(text, pos);
    const uint64_t magnitude = ReadDigits(text, pos, 10);
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

// The power of ten of the first non-zero digit of a mantissa such as "012.5" (1 there).
int64_t LeadingDigitPower(const std::string& mantissa) {
    const auto point = static_cast<int64_t>(std::min(mantissa.find('.'), mantissa.size()));
    const auto first = static_cast<int64_t>(mantissa.find_first_of("123456789"));
    return first < point ? point - first - 1 : point - first;
}

// The exponent after E or D: its sign and digits, held well inside 64 bits since anything
// that large is far beyond double precision anyway.
int64_t ReadExponent(const std::string& text, size_t& pos) {
    const bool negative = ReadSign(text, pos);
    const auto magnitude =
        static_cast<int64_t>(std::min<uint64_t>(ReadDigits(text, pos, 10), uint64_t{1} << 60));
    return negative ? -magnitude : magnitude;
}

double DecimalReal(const std::string& text, size_t pos) {
    const bool negative = ReadSign(text, pos);
    const size_t start = pos;
    ReadDigits(text, pos, 10);
    if (pos < text.size() && text[pos] == '.') ReadDigits(text, ++pos, 10);
    const std::string mantissa = text.substr(start, pos - start);
    if (mantissa.find_first_of("0123456789") == std::string::npos) return 0;
    int64_t exponent = 0;
    if (pos < text.size() && std::string_view("EeDd").find(text[pos]) != std::string_view::npos) {
        exponent = ReadExponent(text, ++pos);
    }
    // from_chars reads the same form without locale; it leaves the value alone when the
    // number lies beyond double precision, which then reads as infinity or 0.
    const std::string number = mantissa + "e" + std::to_string(exponent);
    double value = 0;
    const auto read = std::from_chars(number.data(), number.data() + number.size(), value);
    if (read.ec == std::errc::result_out_of_range) {
        value = LeadingDigitPower(mantissa) + exponent > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

}  // namespace

int DigitValue(char c, int base) {
    const int upper = std::toupper(static_cast<unsigned char>(c));
    int value = -1;
    if (upper >= '0' && upper <= '9') value = upper - '0';
    if (upper >= 'A' && upper <= 'F') value = upper - 'A' + 10;
    return value < base ? value : -1;
}

int64_t NumberTextValue(const std::string& text) {
    const size_t start = SkipBlanks(text, 0);
    if (const auto prefix = FindRadixPrefix(text, start)) {
        size_t pos = prefix->digits;
        return static_cast<int64_t>(ReadDigits(text, pos, prefix->base));
    }
    return DecimalValue(text, start);
}

double NumberTextReal(const std::string& text) {
    const size_t start = SkipBlanks(text, 0);
    const auto prefix = FindRadixPrefix(text, start);
    if (prefix && prefix->lettered) return static_cast<double>(NumberTextValue(text));
    return DecimalReal(text, start);
}
