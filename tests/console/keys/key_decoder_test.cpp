/*
 * Checks how raw terminal bytes become key codes, first on the decoder alone and then through the
 * headless console. Bytes are fed with the time they arrived, and taking keys at a later time
 * releases what is complete or has waited too long. The timeout matters because an Esc byte may be
 * the Esc key, an Alt prefix or the start of a longer sequence. Most tests compare a text form of
 * the decoded keys.
 */
#include "toolkit/console/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"

namespace {

// The keys as their key strings' byte values, "255,72 13" for Up then Enter.
std::string keyText(const std::vector<int>& keys) {
    std::string text;
    for (int key : keys) {
        if (!text.empty()) text += ' ';
        // An extended key is ConsoleExtendedKey plus its code and prints as a pair with a comma. A
        // plain byte 255 prints without one, so the two cannot be confused.
        text += key >= ConsoleExtendedKey ? "255," + std::to_string(key - ConsoleExtendedKey)
                                          : std::to_string(key);
    }
    return text;
}

// Feeds each chunk at its time and takes the keys at takeMs.
std::string decode(const std::vector<std::pair<std::string, int64_t>>& chunks, int64_t takeMs) {
    KeyDecoder decoder;
    std::vector<int> keys;
    for (const auto& [bytes, atMs] : chunks) {
        // Taking before feeding lets older bytes time out at the moment new ones arrive. In the
        // other order a late byte could still join a stale Esc.
        keyDecoderTake(decoder, atMs, keys);
        keyDecoderFeed(decoder, bytes, atMs);
    }
    // The vector is shared by all the takes, because keyDecoderTake appends to it.
    keyDecoderTake(decoder, takeMs, keys);
    return keyText(keys);
}

// Everything arrives at once and is taken well after the Esc timeout.
std::string decodeAll(const std::string& bytes) {
    return decode({{bytes, 0}}, 1000);
}

// One row of the table: a name for the test, the bytes sent, and the expected keys in the form
// keyText writes.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string keys;
};

class KeyDecoderTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderTable, DecodesTheKey) {
    EXPECT_EQ(decodeAll(GetParam().bytes), GetParam().keys);
}

// Test names must be unique and made of letters, digits and underscores, since the lambda hands
// them to the test framework. Literals are split after an escape where the next character is a hex
// digit, because "\x1ba" would be read as one longer escape. The zero byte needs the counted
// string constructor, as a plain literal would end there. "\x1bO" alone is Alt+O, but with an A
// after it it is the Up key, so that row depends on the timeout having passed.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    ::testing::Values(
        // Cursor and editing keys in their common forms.
        DecodeCase{"UpCsi", "\x1b[A", "255,72"}, DecodeCase{"UpSs3", "\x1bOA", "255,72"},
        DecodeCase{"DownRightLeft", "\x1b[B\x1b[C\x1b[D", "255,80 255,77 255,75"},
        DecodeCase{"HomeForms", "\x1b[H\x1bOH\x1b[1~\x1b[7~", "255,71 255,71 255,71 255,71"},
        DecodeCase{"EndForms", "\x1b[F\x1bOF\x1b[4~\x1b[8~", "255,79 255,79 255,79 255,79"},
        DecodeCase{"InsDelPages", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "255,82 255,83 255,73 255,81"},
        DecodeCase{"ShiftUpIsUp", "\x1b[1;2A", "255,72"},
        DecodeCase{"CtrlUp", "\x1b[1;5A", "255,141"}, DecodeCase{"AltUp", "\x1b[1;3A", "255,152"},
        DecodeCase{"MetaCountsAsAlt", "\x1b[1;9A", "255,152"},
        DecodeCase{"CtrlPgDn", "\x1b[6;5~", "255,118"},
        DecodeCase{"CtrlPgUp", "\x1b[5;5~", "255,132"},
        DecodeCase{"CtrlShiftLeftIsCtrlLeft", "\x1b[1;6D", "255,115"},
        DecodeCase{"CtrlAltDelIsAltDel", "\x1b[3;7~", "255,163"},
        DecodeCase{"CtrlHomeEnd", "\x1b[1;5H\x1b[1;5F", "255,119 255,117"},
        DecodeCase{"CtrlInsDel", "\x1b[2;5~\x1b[3;5~", "255,146 255,147"},
        // Function keys.
        DecodeCase{"F1ToF4Ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", "255,59 255,60 255,61 255,62"},
        DecodeCase{"F1ToF4Tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
                   "255,59 255,60 255,61 255,62"},
        DecodeCase{"F1ToF5Linux", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
                   "255,59 255,60 255,61 255,62 255,63"},
        DecodeCase{"F5ToF10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                   "255,63 255,64 255,65 255,66 255,67 255,68"},
        DecodeCase{"F11F12", "\x1b[23~\x1b[24~", "255,133 255,134"},
        DecodeCase{"ShiftF3", "\x1b[1;2R", "255,86"},
        DecodeCase{"ShiftF3OldSs3", "\x1bO2R", "255,86"},
        DecodeCase{"CtrlF1AltF10", "\x1b[1;5P\x1b[21;3~", "255,94 255,113"},
        DecodeCase{"ModifiedF11F12", "\x1b[23;2~\x1b[24;5~\x1b[23;3~", "255,135 255,138 255,139"},
        // Tab, Enter, Backspace and control keys.
        DecodeCase{"ShiftTab", "\x1b[Z", "255,15"}, DecodeCase{"Tab", "\t", "9"},
        DecodeCase{"EnterCtrlEnterKeypadEnter", "\r\n\x1bOM", "13 10 13"},
        // The keypad in application mode.
        DecodeCase{"KeypadDigits", "\x1bOp\x1bOq\x1bOu\x1bOy", "48 49 53 57"},
        DecodeCase{"KeypadOperators", "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX",
                   "42 43 44 45 46 47 61"},
        DecodeCase{"Backspaces", std::string("\x7f\x08"), "8 8"},
        DecodeCase{"CtrlLetters", "\x01\x1a", "1 26"},
        DecodeCase{"CtrlSpace", std::string(1, '\0'), "255,3"},
        // Alt as an Esc prefix.
        DecodeCase{"AltLetters",
                   "\x1b"
                   "a\x1bQ\x1bm\x1bL",
                   "255,30 255,16 255,50 255,38"},
        DecodeCase{"AltDigitsMinusEquals",
                   "\x1b"
                   "1\x1b"
                   "9\x1b"
                   "0\x1b-\x1b=",
                   "255,120 255,128 255,129 255,130 255,131"},
        DecodeCase{"CtrlAltLetterIsAltLetter", "\x1b\x01", "255,30"},
        DecodeCase{"AltWithoutCodeIsTheKey", "\x1b,\x1b\x7f", "44 8"},
        DecodeCase{"AltO", "\x1bO", "255,24"}, DecodeCase{"EscTwice", "\x1b\x1b", "27 27"},
        DecodeCase{"EscThenSequence", "\x1b\x1b[A", "27 255,72"},
        // Typed text.
        DecodeCase{"Ascii", "Hi!", "72 105 33"},
        DecodeCase{"Utf8ToCp437", "\xc3\xa9\xe2\x96\x91\xc2\xa0", "130 176 255"},
        DecodeCase{"Utf8WithoutCp437Dropped",
                   "a\xe2\x82\xac"
                   "b",
                   "97 98"},
        DecodeCase{"Utf8PictureIsNoControlKey", "\xe2\x98\xba", ""},
        DecodeCase{"NotUtf8PassesThrough", "\xc3(\xff\x80", "195 40 255 128"},
        DecodeCase{"OverlongIsNotUtf8", "\xe0\x80\x80", "224 128 128"},
        // Sequences that are no key vanish whole.
        DecodeCase{"FocusReports", "a\x1b[Ib\x1b[O", "97 98"},
        DecodeCase{"SgrMouse", "\x1b[<0;10;5Mx", "120"},
        DecodeCase{"X10Mouse", "\x1b[M !!y", "121"},
        DecodeCase{"DeviceAttributes", "\x1b[?62;22cz", "122"},
        DecodeCase{"UnknownTilde", "\x1b[99~\x1b[200~q", "113"},
        DecodeCase{"BrokenSequenceKeepsTheByte", "\x1b[1;\r", "13"}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) { return param.param.name; });

// The limit is inclusive: one millisecond earlier the Esc is still held back, and exactly at
// KeyDecoderEscapeMs it is given out.
TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    EXPECT_EQ(decode({{"\x1b", 0}}, 0), "");
    EXPECT_EQ(decode({{"\x1b", 0}}, KeyDecoderEscapeMs - 1), "");
    EXPECT_EQ(decode({{"\x1b", 0}}, KeyDecoderEscapeMs), "27");
}

// A finished sequence needs no timeout, so its key can be taken in the same millisecond as its
// last byte.
TEST(KeyDecoder, SequenceSplitAcrossReadsStillDecodes) {
    EXPECT_EQ(decode({{"\x1b", 0}, {"[", 10}, {"6;5", 20}, {"~", 30}}, 30), "255,118");
    EXPECT_EQ(decode({{"\xe2", 0}, {"\x96\x91", 5}}, 5), "176");
}

// After 80 ms the Esc has already been given out as 27, so "[A" counts as typed text, 91 and 65.
// After only 20 ms the Esc still combines with the letter, giving Alt+A.
TEST(KeyDecoder, EscBeforeLateInputIsTheEscKey) {
    EXPECT_EQ(decode({{"\x1b", 0}, {"[A", 80}}, 80), "27 91 65");
    EXPECT_EQ(decode({{"\x1b", 0}, {"a", 80}}, 80), "27 97");
    EXPECT_EQ(decode({{"\x1b", 0}, {"a", 20}}, 20), "255,30");
}

// Nothing is lost when the rest never comes: each held byte is handed over as typed. The same
// holds for a cut-off UTF-8 character, here 226 and 150 after the finished x.
TEST(KeyDecoder, UnfinishedSequenceTimesOutIntoTypedBytes) {
    EXPECT_EQ(decode({{"\x1b[1;", 0}}, 10), "");
    EXPECT_EQ(decode({{"\x1b[1;", 0}}, 60), "27 91 49 59");
    EXPECT_EQ(decode({{"x\xe2\x96", 0}}, 60), "120 226 150");
}

TEST(KeyDecoder, TakingEarlyLeavesKeysForLater) {
    KeyDecoder decoder;
    std::vector<int> keys;
    keyDecoderFeed(decoder, "a\x1b", 0);
    keyDecoderTake(decoder, 0, keys);
    EXPECT_EQ(keyText(keys), "97");
    keyDecoderTake(decoder, 100, keys);
    EXPECT_EQ(keyText(keys), "97 27");
    // Anything left here would be joined to the next bytes fed in.
    EXPECT_TRUE(decoder.pending.empty());
}

// A stream of keys decodes the same however the reads split it.
TEST(KeyDecoder, AnySplitGivesTheSameKeys) {
    // The stream mixes plain, extended, UTF-8, Alt and function keys with two mouse reports, which
    // add nothing to the result. The literal breaks after an Esc because b is a hex digit.
    const std::string stream =
        "a\x1b[6;5~\xc3\xa9\x1b[<0;1;1M\x1bOP\x1b[[B\x1b"
        "b\x7f\x1b[M !!\x1b[23;2~z";
    const std::string whole = decodeAll(stream);
    // The unsplit result is checked first, so the loop does not compare the splits with a wrong
    // answer.
    EXPECT_EQ(whole, "97 255,118 130 255,59 255,60 255,48 8 255,135 122");
    // The cuts run from 1 to size - 1, so neither part is empty. The second part follows 10 ms
    // later, within the timeout, even when the cut falls right after an Esc.
    for (size_t cut = 1; cut < stream.size(); ++cut)
        EXPECT_EQ(decode({{stream.substr(0, cut), 0}, {stream.substr(cut), 10}}, 1000), whole)
            << "cut at " << cut;
}

// Every byte value on its own, and after an Esc, gives valid key codes only.
TEST(KeyDecoder, NeverGivesAnInvalidKey) {
    // The counter is an int because a char could not reach 256, and the loop would not end.
    for (int first = 0; first < 256; ++first) {
        // With no prefix, Esc and Esc plus bracket, each byte is tried as plain input, as an Alt
        // key and as the first byte inside a sequence.
        for (const std::string& prefix :
             {std::string(), std::string("\x1b"), std::string("\x1b[")}) {
            // A new decoder for each case keeps held bytes from reaching the next one.
            KeyDecoder decoder;
            std::vector<int> keys;
            keyDecoderFeed(decoder, prefix + static_cast<char>(first), 0);
            keyDecoderTake(decoder, 1000, keys);
            for (int key : keys) {
                // Code 0 is not valid in either range. The zero byte therefore has to come out as
                // an extended key, as the Ctrl+Space row of the table shows.
                EXPECT_TRUE((key >= 1 && key <= 255) ||
                            (key > ConsoleExtendedKey && key <= ConsoleExtendedKey + 255))
                    << "byte " << first << " gave " << key;
            }
            EXPECT_TRUE(decoder.pending.empty());
        }
    }
}

// Raw input through the headless console: the lone Esc resolves on the virtual clock.
class HeadlessInputTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessOpen(); }
};

TEST_F(HeadlessInputTest, LoneEscArrivesAfterTheTimeout) {
    headlessInput("\x1b", 0);
    std::string key;
    WaitKey(key);
    EXPECT_EQ(key, KeyEsc);
    EXPECT_GE(headlessNow(), KeyDecoderEscapeMs);
    // WaitKey looks only every 10 ms, so the key may be seen a little after the timeout; the
    // margin allows for that.
    EXPECT_LT(headlessNow(), KeyDecoderEscapeMs + 20);
}

// The inputs lie far enough apart for each key to be read before the next one starts, while the
// second sequence arrives in two parts 10 ms apart. Ctrl+PgDn arrives as 118 and matches only
// after KeyUpper, whereas Shift+F3 arrives as 86, the folded code itself. After folding, the two
// keys are the same.
TEST_F(HeadlessInputTest, SequencesBecomeKeyStrings) {
    headlessInput("\x1b[6;5~", 0);
    headlessInput("\x1b", 100);
    headlessInput("[1;2R", 110);
    headlessInput(
        "\x1b"
        "a",
        200);
    std::string key;
    WaitKey(key);
    EXPECT_EQ(key, "\xff\x76");
    EXPECT_EQ(KeyUpper(key), KeyCtrlPgDn);
    WaitKey(key);
    EXPECT_EQ(key, KeyCtrlPgDn);  // Shift+F3
    WaitKey(key);
    EXPECT_EQ(key, "\xff\x1e");  // Alt+A
}

// Scripted keys and raw bytes share one time order.
TEST_F(HeadlessInputTest, InputAndScriptedKeysKeepTheirOrder) {
    headlessKey(KeyEnter, 10);
    headlessInput("\x1b[A", 20);
    headlessType("x", 30);
    // The three bytes of the arrow key count as one entry, and entries that are not due yet are
    // counted too.
    EXPECT_EQ(headlessPendingKeys(), 3);
    // A sleep this short does not stop for keys, so all three have arrived when it ends.
    consoleSleep(40);
    EXPECT_EQ(consoleInkey(), KeyEnter);
    EXPECT_EQ(consoleInkey(), KeyUp);
    EXPECT_EQ(consoleInkey(), "x");
    EXPECT_EQ(consoleInkey(), "");
}

}  // namespace
