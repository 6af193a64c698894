#include "toolkit/numbers/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "toolkit/console/console.h"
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

// The digits of a scaled fixed-point magnitude with "0" in front up to `decimals` + 1 of
// them, or nothing when it needs more than `width` digits (or is no number at all).
std::optional<std::string> ScaledDigits(double magnitude, int32_t decimals, int64_t width) {
    if (!std::isfinite(magnitude)) return std::nullopt;
    char text[400];  // the largest magnitude a float can scale to has 308 digits
    const auto written =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::fixed, 0);
    const std::string digits(text, written.ptr);
    if (static_cast<int64_t>(digits.size()) > width) return std::nullopt;
    return PadKeepLast('0', digits, std::max<int64_t>(digits.size(), decimals + 1));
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
    decimals = std::clamp(decimals, 1, FixedPointDecimalsLimit);
    const bool plus = flags.find('+') != std::string::npos;
    const bool minus = flags.find('-') != std::string::npos;
    const char pad = flags.find('0') != std::string::npos ? '0' : ' ';
    const int64_t width = int64_t{intDigits} + decimals;
    // Halves round upwards, also for negative values: -0.25 gives -2 tenths.
    const double n = std::floor(static_cast<double>(value) * std::pow(10.0, decimals) + 0.5);

    if (!plus && !minus) {
        if (n < 0) return MarkedField('L', intDigits, decimals);
        const auto digits = ScaledDigits(n, decimals, width);
        if (!digits) return MarkedField('E', intDigits, decimals);
        return WithPoint(PadKeepLast(pad, *digits, width), intDigits);
    }
    const std::string sign = n < 0 ? "-" : (plus ? "+" : " ");
    const auto digits = ScaledDigits(std::fabs(n), decimals, width);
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

int32_t HexStrToInt(std::string& text) {
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    if (text.empty() || text.size() > 8) {
        consolePrint("Too long hexa string!", true);
        consoleExit(0);
    }
    uint32_t value = 0;
    for (char c : text)
        value = value * 16 + static_cast<uint32_t>(std::max(0, DigitValue(c, 16)));
    return static_cast<int32_t>(value);
}
