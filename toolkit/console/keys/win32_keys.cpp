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

// The PC keys with a virtual key code of their own.
struct VirtualKey {
    WORD code;
    const PcKey* key;
};

constexpr VirtualKey CursorBlock[] = {
    {VK_HOME, &pcKey("Home")},  {VK_UP, &pcKey("Up")},       {VK_PRIOR, &pcKey("PgUp")},
    {VK_LEFT, &pcKey("Left")},  {VK_RIGHT, &pcKey("Right")}, {VK_END, &pcKey("End")},
    {VK_DOWN, &pcKey("Down")},  {VK_NEXT, &pcKey("PgDn")},   {VK_INSERT, &pcKey("Ins")},
    {VK_DELETE, &pcKey("Del")},
};

constexpr VirtualKey FunctionKeys[] = {
    {VK_F1, &pcKey("F1")},   {VK_F2, &pcKey("F2")},   {VK_F3, &pcKey("F3")},
    {VK_F4, &pcKey("F4")},   {VK_F5, &pcKey("F5")},   {VK_F6, &pcKey("F6")},
    {VK_F7, &pcKey("F7")},   {VK_F8, &pcKey("F8")},   {VK_F9, &pcKey("F9")},
    {VK_F10, &pcKey("F10")}, {VK_F11, &pcKey("F11")}, {VK_F12, &pcKey("F12")},
};

template <size_t Count>
const PcKey* keyOf(const VirtualKey (&keys)[Count], WORD virtualKey) {
    for (const VirtualKey& key : keys) {
        if (key.code == virtualKey) return key.key;
    }
    return nullptr;
}

// The keypad's keys (not the cursor block's, which are "enhanced") and its digits: with Alt
// held they type a character code, which the console delivers when Alt is released.
bool isAltNumberKey(const KEY_EVENT_RECORD& event) {
    bool keypadCursorKey = keyOf(CursorBlock, event.wVirtualKeyCode) != nullptr &&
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

// The Windows console's editing keys: Enter and Backspace heed Ctrl alone, Tab Shift before
// Ctrl, Esc no modifier.
int editingKey(WORD virtualKey, const Modifiers& held) {
    constexpr const PcKey& enter = pcKey("Enter");
    constexpr const PcKey& backspace = pcKey("Backspace");
    constexpr const PcKey& tab = pcKey("Tab");
    constexpr const PcKey& esc = pcKey("Esc");
    switch (virtualKey) {
        case VK_RETURN:
            return held.ctrl ? enter.ctrl : enter.plain;
        case VK_BACK:
            return held.ctrl ? backspace.ctrl : backspace.plain;
        case VK_TAB:
            if (held.shift) return tab.shift;
            return held.ctrl ? tab.ctrl : tab.plain;
        case VK_ESCAPE:
            return esc.plain;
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
    const PcKey* named = keyOf(CursorBlock, key);
    if (named == nullptr) named = keyOf(FunctionKeys, key);
    if (named != nullptr) return pcKeyWithModifiers(named, held.shift, held.ctrl, held.alt);
    int editing = editingKey(key, held);
    if (editing != PcNoKey) return editing;
    if (held.alt) return pcAltKey(altBaseCharacter(event));
    if (held.ctrl && key >= 'A' && key <= 'Z') return key - 'A' + 1;
    if (held.ctrl && key == VK_SPACE) return pcKey("Space").ctrl;
    return characterKey(character);
}
