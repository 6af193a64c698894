#pragma once
// Turns the bytes a terminal sends for key presses into the console's key codes (the
// byte for an ordinary key, ConsoleExtendedKey + scan code for an extended key), the
// codes a PC keyboard gives for the same keys. It understands what xterm-compatible
// terminals, tmux and the Linux console send: cursor, editing and function keys with
// Shift, Ctrl and Alt, the keypad in application mode, Alt+key as an Esc prefix, control
// bytes and typed UTF-8 text.
//
// No input or output happens here: the caller feeds the bytes it read together with the
// clock, and takes the keys that are complete.
#include <cstdint>
#include <string>
#include <vector>

// How long an Esc byte waits for the rest of an escape sequence before it counts as the
// Esc key. Terminals send a whole sequence at once, far faster than anyone types.
inline constexpr int KeyDecoderEscapeMs = 50;

struct KeyDecoder {
    std::string pending;      // bytes received and not yet turned into keys
    int64_t lastInputMs = 0;  // when the newest of them arrived
};

// Adds bytes read from the terminal at time nowMs (milliseconds on a steady clock).
void keyDecoderFeed(KeyDecoder& decoder, const std::string& bytes, int64_t nowMs);

// Appends the keys that are complete at time nowMs to keys. Bytes that may still be
// the start of a sequence wait until KeyDecoderEscapeMs after the last input.
// Escape sequences that are no key (mouse and focus reports, answers to queries) are
// dropped whole; typed characters without a code page 437 byte are dropped.
void keyDecoderTake(KeyDecoder& decoder, int64_t nowMs, std::vector<int>& keys);
