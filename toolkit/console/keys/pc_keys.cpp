#include "toolkit/console/keys/pc_keys.h"

#include "toolkit/console/console.h"

PcKeyCodes pcFunctionKey(int number) {
    if (number <= 10) return {58 + number, 83 + number, 93 + number, 103 + number};
    return {122 + number, 124 + number, 126 + number, 128 + number};
}

int pcKeyWithModifiers(const PcKeyCodes& codes, bool shift, bool ctrl, bool alt) {
    if (codes.plain == 0) return PcNoKey;
    if (alt) return ConsoleExtendedKey + codes.alt;
    if (ctrl) return ConsoleExtendedKey + codes.ctrl;
    if (shift) return ConsoleExtendedKey + codes.shift;
    return ConsoleExtendedKey + codes.plain;
}

int pcAltKey(int key) {
    static constexpr char letterRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    constexpr int firstRowScan = 16;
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
