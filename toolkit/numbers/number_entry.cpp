#include "toolkit/numbers/number_entry.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/line_editor.h"
#include "toolkit/numbers/number_text.h"

namespace {

const std::string DecHexBinHint = " (xx=dec Hxx=hexa Bxx=bin):";
// The two hexadecimal hints differ only in their last character.
const std::string Hex32Hint = " (xx=H.e x, &Dxx=Dec) ";
const std::string Hex64Hint = " (xx=H.e x, &Dxx=Dec):";
const std::string HexU64Hint = " (xxx=Hex, &dxx=Dec):";

// The caller's prompt, the routine's hint and "? "; then the first field of the typed line.
std::string ReadEntry(const std::string& prompt, const std::string& hint) {
    consolePrint(prompt);
    return consoleInput(hint, true);
}

// The entry in upper case (a..z only) without leading and trailing blanks.
std::string Normalized(const std::string& entry) {
    const std::string upper = KeyUpper(entry);
    const size_t first = upper.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return upper.substr(first, upper.find_last_not_of(' ') - first + 1);
}

// After "&D" the rest of the entry is a number text; otherwise `hexDigits` are read as
// hexadecimal up to the first character that is not a hexadecimal digit.
uint64_t HexOrDecimal(const std::string& text, const std::string& hexDigits) {
    if (text.starts_with("&D")) return static_cast<uint64_t>(NumberTextValue(text.substr(2)));
    return static_cast<uint64_t>(NumberTextValue("&H" + hexDigits));
}

// The hexadecimal family's entry: nothing when the line was empty, else its 64 bits, with
// every character that is not a hexadecimal digit dropped ("12.34" reads as 1234h).
std::optional<uint64_t> ReadHexEntry(const std::string& prompt, const std::string& hint) {
    const std::string entry = ReadEntry(prompt, hint);
    if (entry.empty()) return std::nullopt;
    const std::string text = Normalized(entry);
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return DigitValue(c, 16) >= 0; });
    return HexOrDecimal(text, digits);
}

// The digits of `base` (16 or 2) after the entry's first character, walked from the last
// one back, each filling the next bits of b0, then b1, b2 and b3; other characters are
// separators. Once the four bytes are full, digits further left are ignored, so the value
// is that of the last 8 hexadecimal or 32 binary digits.
int32_t DigitsFromEnd(const std::string& text, int base) {
    const int bitsPerDigit = base == 16 ? 4 : 1;
    uint32_t value = 0;
    int filled = 0;
    for (auto c = text.rbegin(); c + 1 != text.rend() && filled < 32; ++c) {
        const int digit = DigitValue(*c, base);
        if (digit < 0) continue;
        value |= static_cast<uint32_t>(digit) << filled;
        filled += bitsPerDigit;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t InputDecHexBin(const std::string& prompt) {
    const std::string text = Normalized(ReadEntry(prompt, DecHexBinHint));
    if (text.starts_with('H')) return DigitsFromEnd(text, 16);
    if (text.starts_with('B')) return DigitsFromEnd(text, 2);
    return static_cast<int32_t>(NumberTextValue(text));
}

int32_t InputHex32(const std::string& prompt) {
    int32_t value = 0;
    int32_t empty = 0;
    InputHex32Ex(prompt, value, empty);
    return value;
}

int64_t InputHex64(const std::string& prompt) {
    int64_t value = 0;
    int32_t empty = 0;
    InputHex64Ex(prompt, value, empty);
    return value;
}

void InputHex32Ex(const std::string& prompt, int32_t& value, int32_t& empty) {
    const auto read = ReadHexEntry(prompt, Hex32Hint);
    empty = read ? 0 : 1;
    if (read) value = static_cast<int32_t>(*read);
}

void InputHex64Ex(const std::string& prompt, int64_t& value, int32_t& empty) {
    const auto read = ReadHexEntry(prompt, Hex64Hint);
    empty = read ? 0 : 1;
    if (read) value = static_cast<int64_t>(*read);
}

uint64_t InputHexU64(const std::string& prompt) {
    const std::string text = Normalized(ReadEntry(prompt, HexU64Hint));
    return HexOrDecimal(text, text);
}

void PackBytes(int32_t& value, int32_t b0, int32_t b1, int32_t b2, int32_t b3) {
    const auto byte = [](int32_t b, int shift) {
        return (static_cast<uint32_t>(b) & 0xFFu) << shift;
    };
    value = static_cast<int32_t>(byte(b3, 24) | byte(b2, 16) | byte(b1, 8) | byte(b0, 0));
}

void UnpackBytes(int32_t value, int32_t& b0, int32_t& b1, int32_t& b2, int32_t& b3) {
    const auto bits = static_cast<uint32_t>(value);
    const auto byte = [bits](int shift) { return static_cast<int32_t>((bits >> shift) & 0xFFu); };
    b0 = byte(0);
    b1 = byte(8);
    b2 = byte(16);
    b3 = byte(24);
}

void SwapHalfWords(int32_t& value) {
    const auto bits = static_cast<uint32_t>(value);
    value = static_cast<int32_t>((bits << 16) | (bits >> 16));
}

void SwapByteOrder(int32_t& value) {
    int32_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    UnpackBytes(value, b0, b1, b2, b3);
    PackBytes(value, b3, b2, b1, b0);
}
