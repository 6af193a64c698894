// Every number-entry prompt, with an arbitrary line typed on the headless console.
// Properties: each prompt gives what its rules make of the line's first field (checked
// against a model: upper case, blanks trimmed, "&D" decimal, hexadecimal digits filtered or
// read up to the first other character, "H" and "B" digits counted from the end); the
// 32-bit forms give the low 32 bits of the 64-bit forms; the Ex forms flag exactly the
// empty entry and then leave the caller's value alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/numbers/number_model.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/numbers/number_entry.h"
#include "toolkit/text/input_field.h"

namespace {

// Long enough for 64 binary digits with separators; longer lines only cost time.
constexpr size_t MaxLineBytes = 100;
const std::string Prompt = "Value";

// Types the line (each byte one key) and Enter for the next prompt.
void typeLine(const std::string& line) {
    headlessOpen();
    headlessType(line);
    headlessKey(KeyEnter);
}

std::string hexDigitsOf(const std::string& text) {
    std::string digits;
    for (char ch : text) {
        if (isUpperHexDigit(ch)) digits += ch;
    }
    return digits;
}

// "&D" and a number text, else the hexadecimal digits chosen by the form.
uint64_t modelHexOrDecimal(const std::string& text, const std::string& hexDigits) {
    if (text.starts_with("&D")) return modelNumberText(text.substr(2));
    return modelNumberText("&H" + hexDigits);
}

std::optional<uint64_t> modelHexEntry(const std::string& entry) {
    if (entry.empty()) return std::nullopt;
    const std::string text = modelNormalized(entry);
    return modelHexOrDecimal(text, hexDigitsOf(text));
}

uint64_t modelHexU64(const std::string& entry) {
    const std::string text = modelNormalized(entry);
    size_t run = 0;
    while (run < text.size() && isUpperHexDigit(text[run]))
        ++run;
    return modelHexOrDecimal(text, text.substr(0, run));
}

uint32_t modelDecHexBin(const std::string& entry) {
    const std::string text = modelNormalized(entry);
    if (text.starts_with('H'))
        return static_cast<uint32_t>(modelNumberText("&H" + hexDigitsOf(text.substr(1))));
    if (text.starts_with('B')) {
        std::string bits;
        for (char ch : text.substr(1)) {
            if (ch == '0' || ch == '1') bits += ch;
        }
        return static_cast<uint32_t>(modelNumberText("&B" + bits));
    }
    return static_cast<uint32_t>(modelNumberText(text));
}

void checkDecHexBin(const std::string& line, const std::string& entry) {
    typeLine(line);
    fuzzCheck(static_cast<uint32_t>(InputDecHexBin(Prompt)) == modelDecHexBin(entry),
              "InputDecHexBin against its rules");
}

void checkHex(const std::string& line, const std::string& entry) {
    const uint64_t expected = modelHexEntry(entry).value_or(0);
    typeLine(line);
    const int64_t wide = InputHex64(Prompt);
    typeLine(line);
    const int32_t narrow = InputHex32(Prompt);
    fuzzCheck(static_cast<uint64_t>(wide) == expected, "InputHex64 against its rules");
    fuzzCheck(narrow == static_cast<int32_t>(wide), "InputHex32 is not InputHex64's low bits");
}

void checkHexEx(const std::string& line, const std::string& entry, int64_t callerValue) {
    const std::optional<uint64_t> expected = modelHexEntry(entry);
    int64_t wide = callerValue;
    int32_t wideEmpty = -1;
    typeLine(line);
    InputHex64Ex(Prompt, wide, wideEmpty);
    int32_t narrow = static_cast<int32_t>(callerValue);
    int32_t narrowEmpty = -1;
    typeLine(line);
    InputHex32Ex(Prompt, narrow, narrowEmpty);
    fuzzCheck(wideEmpty == (expected ? 0 : 1) && narrowEmpty == wideEmpty,
              "the empty flag of the Ex forms");
    fuzzCheck(static_cast<uint64_t>(wide) == expected.value_or(static_cast<uint64_t>(callerValue)),
              "InputHex64Ex against its rules");
    fuzzCheck(narrow == static_cast<int32_t>(wide), "InputHex32Ex is not InputHex64Ex's low bits");
}

void checkHexU64(const std::string& line, const std::string& entry) {
    typeLine(line);
    fuzzCheck(InputHexU64(Prompt) == modelHexU64(entry), "InputHexU64 against its rules");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const int form = provider.ConsumeIntegralInRange(0, 3);
    const auto callerValue = provider.ConsumeIntegral<int64_t>();
    // Keys below 32 edit the line rather than type into it.
    std::string line;
    for (char ch : provider.ConsumeRemainingBytesAsString()) {
        if (static_cast<uint8_t>(ch) >= 32 && line.size() < MaxLineBytes) line += ch;
    }
    const std::string entry = FirstInputField(line);
    switch (form) {
        case 0:
            checkDecHexBin(line, entry);
            break;
        case 1:
            checkHex(line, entry);
            break;
        case 2:
            checkHexEx(line, entry, callerValue);
            break;
        default:
            checkHexU64(line, entry);
    }
    return 0;
}
