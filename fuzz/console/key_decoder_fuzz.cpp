// The terminal input decoder on arbitrary terminal bytes. Properties:
// - every key it gives is a key code the PC keyboard has (never empty, never unknown);
// - once the Esc timeout has passed, nothing stays pending;
// - the same bytes fed in any chunks on the same clock give the same keys as one feed;
// - nothing is lost: text without Esc bytes gives one key per byte or UTF-8 character
//   (characters without a code page 437 glyph excepted), and known key sequences set
//   between such text give exactly their keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/support/utf8_model.h"
#include "toolkit/console/console.h"
#include "toolkit/console/keys/key_decoder.h"
#include "toolkit/text/code_page_437.h"

namespace {

constexpr char Esc = '\x1b';
constexpr int64_t AfterTimeoutMs = 1000;
constexpr int Dropped = -1;

int extended(int scan) {
    return ConsoleExtendedKey + scan;
}

// The extended keys of the PC keyboard: Ctrl+@, Shift+Tab, the Alt letters, the function
// keys, the cursor block plain and with each modifier, Alt digits, minus and equals, Ctrl+Tab.
constexpr std::pair<int, int> PcScanCodes[] = {
    {3, 3},    {15, 25},   {30, 38},   {44, 50},   {59, 68},   {71, 73},   {75, 75},   {77, 77},
    {79, 113}, {115, 141}, {145, 148}, {151, 153}, {155, 155}, {157, 157}, {159, 163},
};

bool isPcScanCode(int scan) {
    return std::any_of(std::begin(PcScanCodes), std::end(PcScanCodes),
                       [scan](auto range) { return scan >= range.first && scan <= range.second; });
}

bool isValidKey(int key) {
    if (key >= 1 && key <= 255) return true;
    return key > ConsoleExtendedKey && isPcScanCode(key - ConsoleExtendedKey);
}

std::vector<int> decodeOnce(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<int> keys;
    keyDecoderFeed(decoder, bytes, 0);
    keyDecoderTake(decoder, 0, keys);
    keyDecoderTake(decoder, AfterTimeoutMs, keys);
    fuzzCheck(decoder.pending.empty(), "bytes left pending after the Esc timeout");
    return keys;
}

// Feeds the bytes in chunks of random length, taking keys after each, all at time 0.
std::vector<int> decodeInChunks(const std::string& bytes, uint32_t seed) {
    std::minstd_rand random(seed);
    KeyDecoder decoder;
    std::vector<int> keys;
    for (size_t pos = 0; pos < bytes.size();) {
        size_t length = 1 + random() % 8;
        keyDecoderFeed(decoder, bytes.substr(pos, length), 0);
        keyDecoderTake(decoder, 0, keys);
        pos += length;
    }
    keyDecoderTake(decoder, AfterTimeoutMs, keys);
    return keys;
}

// The code page 437 byte of each glyph of the upper half, by its UTF-8 text.
const std::map<std::string, int>& upperGlyphBytes() {
    static const std::map<std::string, int> bytes = [] {
        std::map<std::string, int> table;
        for (int byte = 128; byte < 256; ++byte)
            table[cp437Glyph(static_cast<uint8_t>(byte))] = byte;
        return table;
    }();
    return bytes;
}

// What typed text without Esc bytes must give: each character with a glyph in the upper
// half of the code page its byte, each other byte the key it stands for.
void expectText(const std::string& text, std::vector<int>& keys) {
    for (size_t pos = 0; pos < text.size();) {
        const Utf8Character character = utf8CharacterAt(text, pos);
        if (character.length > 1) {
            auto glyph = upperGlyphBytes().find(text.substr(pos, character.length));
            if (glyph != upperGlyphBytes().end()) keys.push_back(glyph->second);
            pos += character.length;
            continue;
        }
        auto byte = static_cast<uint8_t>(text[pos++]);
        keys.push_back(byte == 0 ? extended(3) : byte == 127 ? 8 : byte);
    }
}

struct KnownSequence {
    const char* bytes;
    int key;  // Dropped for reports that are no key
};

const KnownSequence Sequences[] = {
    {"\x1b[A", extended(72)},
    {"\x1bOB", extended(80)},
    {"\x1b[1;5C", extended(116)},
    {"\x1b[1;3D", extended(155)},
    {"\x1b[H", extended(71)},
    {"\x1b[4~", extended(79)},
    {"\x1b[5~", extended(73)},
    {"\x1b[6;5~", extended(118)},
    {"\x1b[2~", extended(82)},
    {"\x1b[3;3~", extended(163)},
    {"\x1bOP", extended(59)},
    {"\x1b[1;2R", extended(86)},
    {"\x1b[15~", extended(63)},
    {"\x1b[24;5~", extended(138)},
    {"\x1b[[E", extended(63)},
    {"\x1b[Z", extended(15)},
    {"\x1bOM", 13},
    {"\x1b"
     "a",
     extended(30)},
    {"\x1b"
     "0",
     extended(129)},
    {"\x1b,", ','},
    {"\x1b[I", Dropped},
    {"\x1b[M !!", Dropped},
    {"\x1b[<0;12;3M", Dropped},
    {"\x1b[?62;22c", Dropped},
    {"\x1b[99~", Dropped},
};

// Each "Esc k" of the data becomes known sequence number k; the rest is typed text. The
// keys the built stream must give are the text's and the sequences' keys in order.
std::string knownStream(const std::string& data, std::vector<int>& expected) {
    std::string stream;
    std::string text;
    auto endText = [&] {
        expectText(text, expected);
        stream += text;
        text.clear();
    };
    for (size_t pos = 0; pos < data.size(); ++pos) {
        if (data[pos] != Esc) {
            text += data[pos];
        } else if (pos + 1 == data.size()) {
            endText();
            stream += Esc;  // a lone Esc at the end is the Esc key once the time is up
            expected.push_back(27);
        } else {
            endText();
            const KnownSequence& known =
                Sequences[static_cast<uint8_t>(data[++pos]) % std::size(Sequences)];
            stream += known.bytes;
            if (known.key != Dropped) expected.push_back(known.key);
        }
    }
    endText();
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const auto seed = provider.ConsumeIntegral<uint32_t>();
    const std::string bytes = provider.ConsumeRemainingBytesAsString();

    const std::vector<int> keys = decodeOnce(bytes);
    for (int key : keys) {
        fuzzCheck(isValidKey(key), "a key code the PC keyboard does not have");
        fuzzCheck(!consoleKeyString(key).empty(), "an empty key string");
    }
    fuzzCheck(keys.size() <= bytes.size(), "more keys than bytes");
    fuzzCheck(decodeInChunks(bytes, seed) == keys, "split feeding changed the keys");

    std::vector<int> expected;
    const std::string stream = knownStream(bytes, expected);
    fuzzCheck(decodeOnce(stream) == expected, "keys lost, added or changed around known keys");
    fuzzCheck(decodeInChunks(stream, seed) == expected, "split feeding lost known keys");
    return 0;
}
