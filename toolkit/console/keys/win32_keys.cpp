#include "toolkit/console/keys/win32_keys.h"

#include "toolkit/console/console.h"
#include "toolkit/console/keys/pc_keys.h"
#include "toolkit/text/code_page_437.h"

namespace {

struct Modifiers {
    bool shift;
    bool ctrl;
    bool alt;
};

Modifiers modifiersOf(DWORD state) {
    return {(state & SHIFT_PRESSED) != 0, (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
            (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0};
}

// A typed character: ASCII as it is, anything else as its byte of the code page's upper
// half, so that a typed character never turns into a control key.
int characterKey(wchar_t character) {
    if (character == 0) return PcNoKey;
    if (character < 128) return character;
    int byte = cp437Byte(character);
    return byte >= 128 ? byte : PcNoKey;
}

PcKeyCodes cursorBlockCodes(WORD virtualKey) {
    switch (virtualKey) {
        case VK_HOME:
            return PcHome;
        case VK_UP:
            return PcUp;
        case VK_PRIOR:
            return PcPgUp;
        case VK_LEFT:
            return PcLeft;
        case VK_RIGHT:
            return PcRight;
        case VK_END:
            return PcEnd;
        case VK_DOWN:
            return PcDown;
        case VK_NEXT:
            return PcPgDn;
        case VK_INSERT:
            return PcIns;
        case VK_DELETE:
            return PcDel;
        default:
            return PcNoCodes;
    }
}

// The keypad's keys (not the cursor block's, which are "enhanced") and its digits: with Alt
// held they type a character code, which the console delivers when Alt is released.
bool isAltNumberKey(const KEY_EVENT_RECORD& event) {
    bool keypadCursorKey = cursorBlockCodes(event.wVirtualKeyCode).plain != 0 &&
                           (event.dwControlKeyState & ENHANCED_KEY) == 0;
    bool keypadDigit = event.wVirtualKeyCode >= VK_NUMPAD0 && event.wVirtualKeyCode <= VK_NUMPAD9;
    return keypadCursorKey || keypadDigit;
}

// The character an Alt combination is made with: the letter or digit of the key itself
// (whatever Alt does to the character on this keyboard layout), minus and equals.
int altBaseCharacter(const KEY_EVENT_RECORD& event) {
    WORD key = event.wVirtualKeyCode;
    if (key >= 'A' && key <= 'Z') return 'a' + (key - 'A');
    if (key >= '0' && key <= '9') return key;
    if (key == VK_OEM_MINUS) return '-';
    if (key == VK_OEM_PLUS) return '=';
    return characterKey(event.uChar.UnicodeChar);
}

int editingKey(WORD virtualKey, const Modifiers& held) {
    switch (virtualKey) {
        case VK_RETURN:
            return held.ctrl ? 10 : 13;
        case VK_BACK:
            return held.ctrl ? 127 : 8;
        case VK_TAB:
            if (held.shift) return ConsoleExtendedKey + PcShiftTabScan;
            return held.ctrl ? ConsoleExtendedKey + PcCtrlTabScan : 9;
        case VK_ESCAPE:
            return 27;
        default:
            return PcNoKey;
    }
}

}  // namespace

int win32KeyCode(const KEY_EVENT_RECORD& event) {
    const wchar_t character = event.uChar.UnicodeChar;
    if (!event.bKeyDown) {
        return event.wVirtualKeyCode == VK_MENU && character != 0 ? characterKey(character)
                                                                  : PcNoKey;
    }
    const Modifiers held = modifiersOf(event.dwControlKeyState);
    // AltGr is Ctrl and Alt to the console; what it types is a character.
    if (held.ctrl && held.alt && character >= 32) return characterKey(character);
    const WORD key = event.wVirtualKeyCode;
    // Ctrl+Break ends the program through the console's control handler.
    if (key == VK_CANCEL || (held.alt && isAltNumberKey(event))) return PcNoKey;
    PcKeyCodes codes = cursorBlockCodes(key);
    if (key >= VK_F1 && key <= VK_F12) codes = pcFunctionKey(key - VK_F1 + 1);
    if (codes.plain != 0) return pcKeyWithModifiers(codes, held.shift, held.ctrl, held.alt);
    int editing = editingKey(key, held);
    if (editing != PcNoKey) return editing;
    if (held.alt) return pcAltKey(altBaseCharacter(event));
    if (held.ctrl && key >= 'A' && key <= 'Z') return key - 'A' + 1;
    if (held.ctrl && key == VK_SPACE) return ConsoleExtendedKey + 3;
    return characterKey(character);
}
