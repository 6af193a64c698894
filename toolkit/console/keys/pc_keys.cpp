/*
 * Gives a table key's code under the held modifiers and computes Alt codes for typed characters
 * from PC scan codes.
 */
#include "toolkit/console/keys/pc_keys.h"

int pcKeyWithModifiers(const PcKey* key, bool shift, bool ctrl, bool alt) {
    if (key == nullptr) return PcNoKey;
    if (alt) return key->alt;
    if (ctrl) return key->ctrl;
    if (shift) return key->shift;
    return key->plain;
}

int pcAltKey(int key) {
    // Index plus 16 is the scan code, with zero bytes filling the gaps between rows: a at index 14
    // gives 30.
    static constexpr char letterRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    constexpr int firstRowScan = 16;
    // 8, 9, 10 and 13 are Backspace, Tab, Ctrl+Enter and Enter here, not Ctrl+letters.
    bool ctrlLetter = key >= 1 && key <= 26 && key != 8 && key != 9 && key != 10 && key != 13;
    int letter = ctrlLetter ? 'a' + key - 1 : key | 0x20;
    if (ctrlLetter || (letter >= 'a' && letter <= 'z')) {
        for (int i = 0; i < static_cast<int>(sizeof letterRows); ++i) {
            if (letterRows[i] == letter) return ConsoleExtendedKey + firstRowScan + i;
        }
    }
    if (key >= '1' && key <= '9') return ConsoleExtendedKey + 120 + key - '1';
    if (key == '0') return ConsoleExtendedKey + 129;
    if (key == '-') return ConsoleExtendedKey + 130;
    if (key == '=') return ConsoleExtendedKey + 131;
    return key;
}
