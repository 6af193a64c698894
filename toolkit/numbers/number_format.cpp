#include "toolkit/numbers/number_format.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "toolkit/numbers/number_text.h"

namespace {

// A requested width as the routines use it: at most FieldWidthLimit, but never less than
// the `content` the field must hold. Kept in 64 bits so that width - 1 cannot overflow.
int64_t FieldWidth(int32_t width, size_t content = 0) {
    const int64_t limit = std::max(int64_t{FieldWidthLimit}, static_cast<int64_t>(content));
    return std::min(int64_t{width}, limit);
}

std::string Repeat(char c, int64_t count) {
    return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

// `count` characters `fill` put in front of `text`, of which the last `count` are kept.
std::string PadKeepLast(char fill, const std::string& text, int64_t count) {
    const auto length = static_cast<int64_t>(text.size());
    if (length >= count) return count > 0 ? text.substr(static_cast<size_t>(length - count)) : "";
    return Repeat(fill, count - length) + text;
}

// `text` padded in front with `fill` to `width`, or `width` characters "E" when too long.
std::string PadOrMark(char fill, const std::string& text, int64_t width) {
    if (static_cast<int64_t>(text.size()) > width) return Repeat('E', width);
    return PadKeepLast(fill, text, width);
}

// The digits of the value's magnitude; unsigned so that -2147483648 has one.
std::string Digits(int32_t value) {
    const auto magnitude = static_cast<uint32_t>(value);
    return std::to_string(value < 0 ? 0u - magnitude : magnitude);
}

std::string SignedDigits(int32_t value) {
    return (value < 0 ? "-" : "") + Digits(value);
}

// A whole number in base-10^9 limbs, least significant first: wide enough for any
// single-precision value scaled by a power of ten, exactly.
using Limbs = std::vector<uint32_t>;
constexpr uint32_t LimbBase = 1000000000;

Limbs ToLimbs(uint64_t value) {
    Limbs number{static_cast<uint32_t>(value % LimbBase)};
    for (value /= LimbBase; value > 0; value /= LimbBase)
        number.push_back(static_cast<uint32_t>(value % LimbBase));
    return number;
}

void Multiply(Limbs& number, uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : number) {
        const uint64_t product = uint64_t{limb} * factor + carry;
        limb = static_cast<uint32_t>(product % LimbBase);
        carry = product / LimbBase;
    }
    if (carry > 0) number.push_back(static_cast<uint32_t>(carry));
}

std::string DecimalText(const Limbs& number) {
    std::string text = std::to_string(number.back());
    for (size_t i = number.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(number[i]);
        text += std::string(9 - part.size(), '0') + part;
    }
    return text;
}

// A finite magnitude written out exactly: its decimal digits, of which the last
// `fractionDigits` stand after the point. Every binary fraction ends in decimal too.
struct ExactDecimal {
    std::string digits;
    int64_t fractionDigits;
};

ExactDecimal ExactDigits(double magnitude) {
    int exponent = 0;
    auto mantissa = static_cast<uint64_t>(std::ldexp(std::frexp(magnitude, &exponent), 53));
    exponent = mantissa == 0 ? 0 : exponent - 53;
    for (; mantissa % 2 == 0 && exponent < 0; ++exponent)
        mantissa /= 2;
    Limbs number = ToLimbs(mantissa);
    for (; exponent > 0; --exponent)
        Multiply(number, 2);
    // m / 2^k is m x 5^k / 10^k.
    for (int i = 0; i < -exponent; ++i)
        Multiply(number, 5);
    return {DecimalText(number), -int64_t{exponent}};
}

void Increment(std::string& digits) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0)
        digits.insert(0, "1");
    else
        ++digits[i - 1];
}

// floor(value x 10^decimals + 0.5) for a finite value, worked out exactly: whether it is
// below 0, and the digits of its magnitude without leading zeros.
struct Scaled {
    bool negative;
    std::string digits;
};

Scaled ScaleAndRound(double value, int32_t decimals) {
    const bool negative = value < 0;
    ExactDecimal exact = ExactDigits(std::fabs(value));
    std::string digits = std::move(exact.digits);
    const int64_t cut = exact.fractionDigits - decimals;
    if (cut <= 0) {
        digits.append(static_cast<size_t>(-cut), '0');
    } else {
        const auto dropped = static_cast<size_t>(cut);
        if (digits.size() <= dropped) digits.insert(0, dropped + 1 - digits.size(), '0');
        const std::string rest = digits.substr(digits.size() - dropped);
        digits.resize(digits.size() - dropped);
        // Halves go upwards: away from 0 for a positive value, towards it for a negative one.
        const std::string half = "5" + std::string(dropped - 1, '0');
        if (negative ? rest > half : rest >= half) Increment(digits);
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    return {negative && digits != "0", digits};
}

// The rounded digits with "0" in front up to `decimals` + 1 of them, or nothing when they
// need more than `width` digits (or the value is no number at all).
std::optional<std::string> FieldDigits(const std::optional<Scaled>& n, int32_t decimals,
                                       int64_t width) {
    if (!n || static_cast<int64_t>(n->digits.size()) > width) return std::nullopt;
    return PadKeepLast('0', n->digits, std::max<int64_t>(n->digits.size(), decimals + 1));
}

// `intDigits` marks, ".", `decimals` marks.
std::string MarkedField(char mark, int32_t intDigits, int32_t decimals) {
    return Repeat(mark, intDigits) + "." + Repeat(mark, decimals);
}

std::string WithPoint(std::string field, int64_t position) {
    return field.insert(static_cast<size_t>(position), ".");
}

}  // namespace

std::string DecZeroPadStr(int32_t value, int32_t width) {
    const int64_t w = FieldWidth(width);
    if (value < 0) return "-" + PadKeepLast('0', Digits(value), w - 1);
    return PadOrMark('0', Digits(value), w);
}

std::string DecRightStr(int32_t value, int32_t width) {
    return PadKeepLast(' ', SignedDigits(value), FieldWidth(width));
}

std::string DecSignPadStr(int32_t value, int32_t width) {
    return (value < 0 ? "-" : "+") + PadKeepLast('0', Digits(value), FieldWidth(width));
}

std::string DecDotPadStr(int32_t value, int32_t width) {
    return PadOrMark('.', SignedDigits(value), FieldWidth(width));
}

std::string DecStr(int32_t value) {
    return SignedDigits(value);
}

std::string DecSignColStr(int32_t value) {
    return value < 0 ? SignedDigits(value) : " " + Digits(value);
}

std::string BinByteStr(int32_t value) {
    std::string bits;
    for (int bit = 7; bit >= 0; --bit)
        bits += ((value >> bit) & 1) ? '1' : '0';
    return bits;
}

std::string BinNibbleStr(int32_t value) {
    return WithPoint(BinByteStr(value), 4);
}

std::string FixedPointStr(float value, int32_t& intDigits, int32_t& decimals,
                          const std::string& flags) {
    intDigits = std::clamp(intDigits, 1, FieldWidthLimit);
    decimals = std::clamp(decimals, 1, FieldWidthLimit);
    const bool plus = flags.find('+') != std::string::npos;
    const bool minus = flags.find('-') != std::string::npos;
    const char pad = flags.find('0') != std::string::npos ? '0' : ' ';
    const int64_t width = int64_t{intDigits} + decimals;
    // Halves round upwards, also for negative values: -0.25 gives -2 tenths. Infinities and
    // NaN have no digits: too large for any field, and -infinity is below 0.
    const double wide = value;
    std::optional<Scaled> n;
    if (std::isfinite(wide)) n = ScaleAndRound(wide, decimals);
    const bool negative = n ? n->negative : wide < 0;
    const auto digits = FieldDigits(n, decimals, width);

    if (!plus && !minus) {
        if (negative) return MarkedField('L', intDigits, decimals);
        if (!digits) return MarkedField('E', intDigits, decimals);
        return WithPoint(PadKeepLast(pad, *digits, width), intDigits);
    }
    const std::string sign = negative ? "-" : (plus ? "+" : " ");
    if (!digits) return sign + MarkedField('E', intDigits, decimals);
    // Blank padding goes in front of the sign, so the sign stands right before the digits.
    const std::string field = pad == '0' ? sign + PadKeepLast('0', *digits, width)
                                         : PadKeepLast(' ', sign + *digits, width + 1);
    return WithPoint(field, int64_t{intDigits} + 1);
}

std::string FitFieldStr(const std::string& text, int32_t width, int32_t mode) {
    if (mode != 0) return "";
    const int64_t w = FieldWidth(width, text.size());
    const auto length = static_cast<int64_t>(text.size());
    if (length > w) return w < 2 ? ".." : text.substr(0, static_cast<size_t>(w - 2)) + "..";
    return text + Repeat(' ', w - length);
}
