#pragma once
// The keys of the PC keyboard, kept once as data: for each key, its name and the key codes the
// console delivers for it, alone and with each modifier, and the ways a terminal sends it. A
// key code is the byte of an ordinary key, or ConsoleExtendedKey + the PC's scan code for an
// extended key; consoleKeyString gives the key string screens compare. The key names screens
// use (key_names.h), the terminal's key decoder, the Windows console's key events, the line
// editor and the memory window all take their keys from here.
#include <string_view>

#include "toolkit/console/console.h"

// No key: an event that gives the program nothing.
inline constexpr int PcNoKey = -1;

// The key code of an extended key with this scan code.
constexpr int pcExtendedKey(int scan) {
    return ConsoleExtendedKey + scan;
}

struct PcKey {
    std::string_view name;
    // The key codes alone and with Shift, Ctrl or Alt held. The PC has no codes for
    // combinations of modifiers.
    int plain;
    int shift;
    int ctrl;
    int alt;
    // How terminals send the key, 0 where they do not: ESC [ or ESC O and a final letter;
    // ESC [, a number and ~ (two numbers where terminals differ); the Linux console's
    // ESC [ [ and a letter.
    char final;
    int tilde;
    int otherTilde;
    char linuxFinal;
};

// clang-format off
inline constexpr PcKey PcKeys[] = {
    // name        plain              shift              ctrl               alt               final tilde    linux
    {"Enter",      13,                13,                10,                13,                0,   0,  0,   0},
    {"Backspace",  8,                 8,                 127,               8,                 0,   0,  0,   0},
    {"Tab",        9,                 pcExtendedKey(15), pcExtendedKey(148), 9,                0,   0,  0,   0},
    {"Esc",        27,                27,                27,                27,                0,   0,  0,   0},
    {"Space",      32,                32,                pcExtendedKey(3),  32,                0,   0,  0,   0},
    {"Home",       pcExtendedKey(71), pcExtendedKey(71), pcExtendedKey(119), pcExtendedKey(151), 'H', 1,  7,   0},
    {"Up",         pcExtendedKey(72), pcExtendedKey(72), pcExtendedKey(141), pcExtendedKey(152), 'A', 0,  0,   0},
    {"PgUp",       pcExtendedKey(73), pcExtendedKey(73), pcExtendedKey(132), pcExtendedKey(153), 0,   5,  0,   0},
    {"Left",       pcExtendedKey(75), pcExtendedKey(75), pcExtendedKey(115), pcExtendedKey(155), 'D', 0,  0,   0},
    {"Right",      pcExtendedKey(77), pcExtendedKey(77), pcExtendedKey(116), pcExtendedKey(157), 'C', 0,  0,   0},
    {"End",        pcExtendedKey(79), pcExtendedKey(79), pcExtendedKey(117), pcExtendedKey(159), 'F', 4,  8,   0},
    {"Down",       pcExtendedKey(80), pcExtendedKey(80), pcExtendedKey(145), pcExtendedKey(160), 'B', 0,  0,   0},
    {"PgDn",       pcExtendedKey(81), pcExtendedKey(81), pcExtendedKey(118), pcExtendedKey(161), 0,   6,  0,   0},
    {"Ins",        pcExtendedKey(82), pcExtendedKey(82), pcExtendedKey(146), pcExtendedKey(162), 0,   2,  0,   0},
    {"Del",        pcExtendedKey(83), pcExtendedKey(83), pcExtendedKey(147), pcExtendedKey(163), 0,   3,  0,   0},
    {"F1",         pcExtendedKey(59), pcExtendedKey(84), pcExtendedKey(94),  pcExtendedKey(104), 'P', 11, 0, 'A'},
    {"F2",         pcExtendedKey(60), pcExtendedKey(85), pcExtendedKey(95),  pcExtendedKey(105), 'Q', 12, 0, 'B'},
    {"F3",         pcExtendedKey(61), pcExtendedKey(86), pcExtendedKey(96),  pcExtendedKey(106), 'R', 13, 0, 'C'},
    {"F4",         pcExtendedKey(62), pcExtendedKey(87), pcExtendedKey(97),  pcExtendedKey(107), 'S', 14, 0, 'D'},
    {"F5",         pcExtendedKey(63), pcExtendedKey(88), pcExtendedKey(98),  pcExtendedKey(108), 0,   15, 0, 'E'},
    {"F6",         pcExtendedKey(64), pcExtendedKey(89), pcExtendedKey(99),  pcExtendedKey(109), 0,   17, 0,   0},
    {"F7",         pcExtendedKey(65), pcExtendedKey(90), pcExtendedKey(100), pcExtendedKey(110), 0,   18, 0,   0},
    {"F8",         pcExtendedKey(66), pcExtendedKey(91), pcExtendedKey(101), pcExtendedKey(111), 0,   19, 0,   0},
    {"F9",         pcExtendedKey(67), pcExtendedKey(92), pcExtendedKey(102), pcExtendedKey(112), 0,   20, 0,   0},
    {"F10",        pcExtendedKey(68), pcExtendedKey(93), pcExtendedKey(103), pcExtendedKey(113), 0,   21, 0,   0},
    {"F11",        pcExtendedKey(133), pcExtendedKey(135), pcExtendedKey(137), pcExtendedKey(139), 0, 23, 0,   0},
    {"F12",        pcExtendedKey(134), pcExtendedKey(136), pcExtendedKey(138), pcExtendedKey(140), 0, 24, 0,   0},
};
// clang-format on

// The key of this name; a name the table lacks does not compile.
consteval const PcKey& pcKey(std::string_view name) {
    for (const PcKey& key : PcKeys) {
        if (key.name == name) return key;
    }
    throw "no PC key of this name";
}

// The key code of key with the modifiers held, PcNoKey for no key. The PC has no codes for
// combinations, so the strongest modifier wins: Alt, then Ctrl, then Shift.
int pcKeyWithModifiers(const PcKey* key, bool shift, bool ctrl, bool alt);

// Alt with the key whose code is key: letters (also as Ctrl+letter, or upper case), digits,
// minus and equals have Alt codes; any other key arrives without the Alt.
int pcAltKey(int key);
