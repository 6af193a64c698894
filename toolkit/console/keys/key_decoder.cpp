#include "toolkit/console/keys/key_decoder.h"

#include <string_view>

#include "toolkit/console/console.h"
#include "toolkit/console/keys/pc_keys.h"
#include "toolkit/text/code_page_437.h"

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr int NoKey = PcNoKey;
constexpr int MaxParameter = 9999;

// One decoding step: the number of pending bytes used and the key they make (NoKey for
// a sequence that is dropped). A length of 0 means the bytes so far may still grow into
// a longer sequence.
struct Step {
    size_t length;
    int key;
};
constexpr Step NeedMore{0, NoKey};

// The modifier parameter of a sequence is 1 + the sum of these bits.
constexpr int ShiftBit = 1;
constexpr int AltBit = 2;
constexpr int CtrlBit = 4;
constexpr int MetaBit = 8;

int withModifiers(const PcKey* key, int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    return pcKeyWithModifiers(key, bits & ShiftBit, bits & CtrlBit, bits & (AltBit | MetaBit));
}

// The key a terminal sends in the form field names, with value; 0 stands for a form the key
// lacks, so it finds none.
template <typename Form>
const PcKey* keySentAs(Form PcKey::*field, Form value) {
    if (value == 0) return nullptr;
    for (const PcKey& key : PcKeys) {
        if (key.*field == value) return &key;
    }
    return nullptr;
}

// A control byte or ASCII character on its own. Backspace sends 127 or 8, both the
// console's 8; Ctrl+Space and Ctrl+@ send 0, the PC's extended code 3.
int plainKey(uint8_t byte) {
    if (byte == 0) return pcKey("Space").ctrl;
    if (byte == 127) return pcKey("Backspace").plain;
    return byte;
}

bool isContinuation(uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// The length of the UTF-8 character a byte starts, or 1 for a byte that starts none.
size_t utf8Length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// A typed character in UTF-8, as its code page 437 byte. Bytes that are not UTF-8 are
// taken as they come.
Step decodeUtf8(const std::string& in, size_t pos) {
    auto lead = static_cast<uint8_t>(in[pos]);
    size_t length = utf8Length(lead);
    if (length == 1) return {1, lead};
    // The second byte's range also rules out overlong forms, surrogates and code
    // points past U+10FFFF.
    uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (pos + i == in.size()) return NeedMore;
        auto next = static_cast<uint8_t>(in[pos + i]);
        if (!isContinuation(next) || (i == 1 && (next < low || next > high))) return {1, lead};
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    // A typed character must never turn into a control key, so only the upper half of
    // the code page counts.
    int byte = cp437Byte(codePoint);
    return {length, byte >= 128 ? byte : NoKey};
}

Step decodePlain(const std::string& in, size_t pos) {
    auto byte = static_cast<uint8_t>(in[pos]);
    if (byte < 0x80) return {1, plainKey(byte)};
    return decodeUtf8(in, pos);
}

// The numeric parameters of a sequence. Only digits and semicolons occur in what keys
// send; anything else (private markers, sub-parameters) marks a report to drop.
struct Parameters {
    int count = 0;
    int first = 1;  // a missing parameter counts as 1
    int last = 1;
    bool keyLike = true;
};

Parameters parseParameters(std::string_view body) {
    Parameters params;
    if (body.empty()) return params;
    int value = 0;
    bool empty = true;
    auto endField = [&] {
        int field = empty ? 1 : value;
        if (params.count++ == 0) params.first = field;
        params.last = field;
        value = 0;
        empty = true;
    };
    for (char ch : body) {
        if (ch == ';') {
            endField();
        } else if (ch >= '0' && ch <= '9') {
            value = value < MaxParameter ? value * 10 + (ch - '0') : MaxParameter;
            empty = false;
        } else {
            params.keyLike = false;
        }
    }
    endField();
    return params;
}

const PcKey* tildeKey(int number) {
    const PcKey* key = keySentAs(&PcKey::tilde, number);
    return key != nullptr ? key : keySentAs(&PcKey::otherTilde, number);
}

// The keypad in application mode: ESC O and a final byte. Enter gives 13 as the main
// Enter does; the others give the character printed on them.
int keypadKey(char final) {
    static constexpr char printed[] = "*+,-./0123456789";  // ESC O j to ESC O y
    if (final >= 'j' && final <= 'y') return printed[final - 'j'];
    if (final == 'X') return '=';
    return final == 'M' ? 13 : NoKey;
}

// The key of a complete CSI (ESC [) or SS3 (ESC O) sequence with its final byte.
int sequenceKey(std::string_view body, char final, bool ss3) {
    Parameters params = parseParameters(body);
    if (!params.keyLike) return NoKey;
    if (ss3 && keypadKey(final) != NoKey) return keypadKey(final);
    if (!ss3 && final == 'Z') return pcKey("Tab").shift;
    if (!ss3 && final == '~')
        return withModifiers(tildeKey(params.first), params.count >= 2 ? params.last : 1);
    return withModifiers(keySentAs(&PcKey::final, final), params.last);
}

bool isFinal(uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// ESC [ or ESC O, then parameter and intermediate bytes, then a final byte.
Step decodeSequence(const std::string& in, size_t pos) {
    bool ss3 = in[pos + 1] == 'O';
    size_t end = pos + 2;
    while (end < in.size() && static_cast<uint8_t>(in[end]) >= 0x20 &&
           static_cast<uint8_t>(in[end]) <= 0x3F)
        ++end;
    if (end == in.size()) return NeedMore;
    auto final = static_cast<uint8_t>(in[end]);
    if (!isFinal(final)) {
        // Broken off by a byte that belongs to no sequence: right after ESC [ or ESC O
        // that was Alt+[ or Alt+O; later the started sequence is dropped. The byte
        // itself is decoded on its own.
        if (end == pos + 2) return {2, pcAltKey(in[pos + 1])};
        return {end - pos, NoKey};
    }
    size_t length = end + 1 - pos;
    std::string_view body(in.data() + pos + 2, end - pos - 2);
    // The Linux console's F1..F5 are ESC [ [ A..E; a mouse report ESC [ M carries
    // three raw bytes.
    if (!ss3 && body.empty() && (final == '[' || final == 'M')) {
        size_t extra = final == '[' ? 1 : 3;
        if (in.size() < pos + length + extra) return NeedMore;
        const PcKey* linuxKey =
            final == '[' ? keySentAs(&PcKey::linuxFinal, in[pos + length]) : nullptr;
        return {length + extra, linuxKey != nullptr ? linuxKey->plain : NoKey};
    }
    return {length, sequenceKey(body, static_cast<char>(final), ss3)};
}

Step decodeAt(const std::string& in, size_t pos) {
    if (static_cast<uint8_t>(in[pos]) != Esc) return decodePlain(in, pos);
    if (pos + 1 == in.size()) return NeedMore;
    auto next = static_cast<uint8_t>(in[pos + 1]);
    if (next == '[' || next == 'O') return decodeSequence(in, pos);
    if (next == Esc) return {1, Esc};  // Esc pressed twice
    Step step = decodePlain(in, pos + 1);
    if (step.length == 0) return NeedMore;
    return {step.length + 1, step.key == NoKey ? NoKey : pcAltKey(step.key)};
}

// Bytes that were waiting for more and waited long enough. ESC and one more byte is
// Alt+that key (ESC O, for instance, is Alt+O); any other ESC is the Esc key and what
// followed it was typed on its own; an unfinished UTF-8 character is taken byte by byte.
Step decodeStale(const std::string& in, size_t pos) {
    auto byte = static_cast<uint8_t>(in[pos]);
    if (byte != Esc) return {1, byte};
    if (in.size() - pos == 2) return {2, pcAltKey(plainKey(static_cast<uint8_t>(in[pos + 1])))};
    return {1, Esc};
}

}  // namespace

void keyDecoderFeed(KeyDecoder& decoder, const std::string& bytes, int64_t nowMs) {
    if (bytes.empty()) return;
    decoder.pending += bytes;
    decoder.lastInputMs = nowMs;
}

void keyDecoderTake(KeyDecoder& decoder, int64_t nowMs, std::vector<int>& keys) {
    bool stale = nowMs - decoder.lastInputMs >= KeyDecoderEscapeMs;
    size_t pos = 0;
    while (pos < decoder.pending.size()) {
        Step step = decodeAt(decoder.pending, pos);
        if (step.length == 0) {
            if (!stale) break;
            step = decodeStale(decoder.pending, pos);
        }
        if (step.key != NoKey) keys.push_back(step.key);
        pos += step.length;
    }
    decoder.pending.erase(0, pos);
}
