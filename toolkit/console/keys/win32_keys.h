#pragma once
// Turns the Windows console's key events into the console's key codes (the byte for an
// ordinary key, ConsoleExtendedKey + scan code for an extended key), the codes a PC keyboard
// gives for the same keys: the key's virtual key code and the modifiers held give the
// extended keys with Shift, Ctrl and Alt; typed characters become their code page 437 bytes.
// No input or output happens here.
#include <windows.h>

// The key code of one key event, or PcNoKey (a key released, a modifier on its own, a
// character code page 437 lacks). A character typed as Alt and a number on the numeric
// keypad arrives when Alt is released.
int win32KeyCode(const KEY_EVENT_RECORD& event);
