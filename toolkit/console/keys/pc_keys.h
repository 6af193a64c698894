#pragma once
// The key codes of the PC keyboard (ConsoleExtendedKey + scan code for an extended key),
// shared by everything that turns a system's key events into the console's key codes: the
// terminal's key decoder and the Windows console's key events.
#include <cstdint>

// No key: an event that gives the program nothing.
inline constexpr int PcNoKey = -1;

// The scan codes of one key plain and under each modifier, as the PC keyboard has them.
struct PcKeyCodes {
    int plain;
    int shift;
    int ctrl;
    int alt;
};
inline constexpr PcKeyCodes PcHome{71, 71, 119, 151};
inline constexpr PcKeyCodes PcUp{72, 72, 141, 152};
inline constexpr PcKeyCodes PcPgUp{73, 73, 132, 153};
inline constexpr PcKeyCodes PcLeft{75, 75, 115, 155};
inline constexpr PcKeyCodes PcRight{77, 77, 116, 157};
inline constexpr PcKeyCodes PcEnd{79, 79, 117, 159};
inline constexpr PcKeyCodes PcDown{80, 80, 145, 160};
inline constexpr PcKeyCodes PcPgDn{81, 81, 118, 161};
inline constexpr PcKeyCodes PcIns{82, 82, 146, 162};
inline constexpr PcKeyCodes PcDel{83, 83, 147, 163};
inline constexpr PcKeyCodes PcNoCodes{0, 0, 0, 0};

// F1..F12.
PcKeyCodes pcFunctionKey(int number);

// The key code of a key with the modifiers held, PcNoKey for PcNoCodes. The PC has no codes
// for combinations, so the strongest modifier wins: Alt, then Ctrl, then Shift.
int pcKeyWithModifiers(const PcKeyCodes& codes, bool shift, bool ctrl, bool alt);

// Alt with the key whose code is key: letters (also as Ctrl+letter, or upper case), digits,
// minus and equals have Alt codes; any other key arrives without the Alt.
int pcAltKey(int key);

// Shift+Tab and Ctrl+Tab.
inline constexpr int PcShiftTabScan = 15;
inline constexpr int PcCtrlTabScan = 148;
