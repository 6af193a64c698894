// The Windows console's key events as the console's key strings: the key table's extended
// keys from the virtual key and the modifiers held, typed characters as code page 437 bytes.
#include "toolkit/console/keys/win32_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/console/console.h"
#include "toolkit/console/keys/pc_keys.h"

namespace {

constexpr DWORD Shift = SHIFT_PRESSED;
constexpr DWORD Ctrl = LEFT_CTRL_PRESSED;
constexpr DWORD RightCtrl = RIGHT_CTRL_PRESSED;
constexpr DWORD Alt = LEFT_ALT_PRESSED;
constexpr DWORD AltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
constexpr DWORD Enhanced = ENHANCED_KEY;

struct KeyCase {
    const char* name;
    WORD virtualKey;
    wchar_t character;
    DWORD state;
    std::string keyString;  // "" when the event gives no key
};

std::string keyStringOf(int code) {
    return code == PcNoKey ? "" : consoleKeyString(code);
}

KEY_EVENT_RECORD keyDown(WORD virtualKey, wchar_t character, DWORD state) {
    KEY_EVENT_RECORD event{};
    event.bKeyDown = TRUE;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = virtualKey;
    event.uChar.UnicodeChar = character;
    event.dwControlKeyState = state;
    return event;
}

std::string ext(int scan) {
    return std::string("\xFF") + static_cast<char>(scan);
}

class Win32KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Win32KeyTable, GivesTheKeyString) {
    const KeyCase& key = GetParam();
    EXPECT_EQ(keyStringOf(win32KeyCode(keyDown(key.virtualKey, key.character, key.state))),
              key.keyString);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Win32KeyTable,
    ::testing::Values(
        // The cursor block plain, with Shift, Ctrl and Alt, and the keypad's with Num Lock off.
        KeyCase{"Home", VK_HOME, 0, Enhanced, ext(71)}, KeyCase{"Up", VK_UP, 0, Enhanced, ext(72)},
        KeyCase{"PgUp", VK_PRIOR, 0, Enhanced, ext(73)},
        KeyCase{"Left", VK_LEFT, 0, Enhanced, ext(75)},
        KeyCase{"Right", VK_RIGHT, 0, Enhanced, ext(77)},
        KeyCase{"End", VK_END, 0, Enhanced, ext(79)},
        KeyCase{"Down", VK_DOWN, 0, Enhanced, ext(80)},
        KeyCase{"PgDn", VK_NEXT, 0, Enhanced, ext(81)},
        KeyCase{"Ins", VK_INSERT, 0, Enhanced, ext(82)},
        KeyCase{"Del", VK_DELETE, 0, Enhanced, ext(83)},
        KeyCase{"ShiftDel", VK_DELETE, 0, Enhanced | Shift, ext(83)},
        KeyCase{"KeypadUp", VK_UP, 0, 0, ext(72)},
        KeyCase{"CtrlHome", VK_HOME, 0, Enhanced | Ctrl, ext(119)},
        KeyCase{"CtrlUp", VK_UP, 0, Enhanced | RightCtrl, ext(141)},
        KeyCase{"CtrlPgUp", VK_PRIOR, 0, Enhanced | Ctrl, ext(132)},
        KeyCase{"CtrlLeft", VK_LEFT, 0, Enhanced | Ctrl, ext(115)},
        KeyCase{"CtrlPgDn", VK_NEXT, 0, Enhanced | Ctrl, ext(118)},
        KeyCase{"CtrlDown", VK_DOWN, 0, Enhanced | Ctrl, ext(145)},
        KeyCase{"CtrlDel", VK_DELETE, 0, Enhanced | Ctrl, ext(147)},
        KeyCase{"AltHome", VK_HOME, 0, Enhanced | Alt, ext(151)},
        KeyCase{"AltPgDn", VK_NEXT, 0, Enhanced | Alt, ext(161)},
        KeyCase{"AltDel", VK_DELETE, 0, Enhanced | Alt, ext(163)},
        // Function keys.
        KeyCase{"F1", VK_F1, 0, 0, ext(59)}, KeyCase{"F10", VK_F10, 0, 0, ext(68)},
        KeyCase{"F11", VK_F11, 0, 0, ext(133)}, KeyCase{"F12", VK_F12, 0, 0, ext(134)},
        KeyCase{"ShiftF3", VK_F3, 0, Shift, ext(86)},
        KeyCase{"ShiftF12", VK_F12, 0, Shift, ext(136)}, KeyCase{"CtrlF1", VK_F1, 0, Ctrl, ext(94)},
        KeyCase{"CtrlF11", VK_F11, 0, Ctrl, ext(137)}, KeyCase{"AltF10", VK_F10, 0, Alt, ext(113)},
        KeyCase{"AltF12", VK_F12, 0, Alt, ext(140)},
        // Editing keys.
        KeyCase{"Enter", VK_RETURN, L'\r', 0, "\r"},
        KeyCase{"KeypadEnter", VK_RETURN, L'\r', Enhanced, "\r"},
        KeyCase{"CtrlEnter", VK_RETURN, L'\n', Ctrl, "\n"},
        KeyCase{"Backspace", VK_BACK, 8, 0, "\b"},
        KeyCase{"CtrlBackspace", VK_BACK, 127, Ctrl, "\x7F"},
        KeyCase{"Tab", VK_TAB, L'\t', 0, "\t"}, KeyCase{"ShiftTab", VK_TAB, L'\t', Shift, ext(15)},
        KeyCase{"CtrlTab", VK_TAB, 0, Ctrl, ext(148)}, KeyCase{"Esc", VK_ESCAPE, 27, 0, "\x1B"},
        // Ctrl and Alt with letters, digits, minus and equals.
        KeyCase{"CtrlA", 'A', 1, Ctrl, "\x01"}, KeyCase{"CtrlZ", 'Z', 26, RightCtrl, "\x1A"},
        KeyCase{"CtrlSpace", VK_SPACE, L' ', Ctrl, ext(3)},
        KeyCase{"AltQ", 'Q', L'q', Alt, ext(16)}, KeyCase{"AltM", 'M', L'm', Alt, ext(50)},
        KeyCase{"AltShiftA", 'A', L'A', Alt | Shift, ext(30)},
        KeyCase{"CtrlAltX", 'X', 0, Alt | Ctrl, ext(45)}, KeyCase{"Alt1", '1', L'1', Alt, ext(120)},
        KeyCase{"Alt0", '0', L'0', Alt, ext(129)},
        KeyCase{"AltMinus", VK_OEM_MINUS, L'-', Alt, ext(130)},
        KeyCase{"AltEquals", VK_OEM_PLUS, L'=', Alt, ext(131)},
        KeyCase{"AltComma", VK_OEM_COMMA, L',', Alt, ","},
        // Typed characters: letters follow Shift, the upper half of code page 437, AltGr.
        KeyCase{"Letter", 'A', L'a', 0, "a"}, KeyCase{"ShiftLetter", 'A', L'A', Shift, "A"},
        KeyCase{"Digit", '7', L'7', 0, "7"}, KeyCase{"KeypadDigit", VK_NUMPAD7, L'7', 0, "7"},
        KeyCase{"EAcute", 0, L'\u00E9', 0, "\x82"}, KeyCase{"UUmlaut", 0, L'\u00FC', 0, "\x81"},
        KeyCase{"AltGrAt", 'Q', L'@', AltGr, "@"}, KeyCase{"AltGrEuro", 'E', L'\u20AC', AltGr, ""},
        // Nothing: modifiers alone, a character the code page lacks or that would be a
        // control key, Ctrl+Break, keypad keys typing a character code with Alt.
        KeyCase{"ShiftAlone", VK_SHIFT, 0, Shift, ""}, KeyCase{"AltAlone", VK_MENU, 0, Alt, ""},
        KeyCase{"Euro", 0, L'\u20AC', 0, ""}, KeyCase{"Smiley", 0, L'\u263A', 0, ""},
        KeyCase{"CtrlBreak", VK_CANCEL, 3, Ctrl, ""}, KeyCase{"AltKeypad1", VK_END, 0, Alt, ""},
        KeyCase{"AltNumpad1", VK_NUMPAD1, 0, Alt, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

TEST(Win32KeysTest, ReleasedKeysGiveNothing) {
    KEY_EVENT_RECORD event = keyDown(VK_UP, 0, Enhanced);
    event.bKeyDown = FALSE;
    EXPECT_EQ(win32KeyCode(event), PcNoKey);
}

// Alt held and 130 typed on the keypad: the console delivers e acute with Alt's release.
TEST(Win32KeysTest, AltAndANumberOnTheKeypadTypeTheCharacterWhenAltIsReleased) {
    KEY_EVENT_RECORD release = keyDown(VK_MENU, L'\u00E9', 0);
    release.bKeyDown = FALSE;
    EXPECT_EQ(keyStringOf(win32KeyCode(release)), "\x82");
}

}  // namespace
