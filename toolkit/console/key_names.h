#pragma once
// The names screens compare key strings against, made from the PC's key table (pc_keys.h),
// and the ways screens wait for a key.
#include <string>

#include "toolkit/console/console.h"
#include "toolkit/console/keys/pc_keys.h"

// Upper-cases the bytes a..z only, the scan byte of an extended key included.
std::string KeyUpper(std::string key);

inline const std::string KeyEnter = consoleKeyString(pcKey("Enter").plain);
inline const std::string KeyCtrlEnter = consoleKeyString(pcKey("Enter").ctrl);
inline const std::string KeyBackspace = consoleKeyString(pcKey("Backspace").plain);
inline const std::string KeyEsc = consoleKeyString(pcKey("Esc").plain);
inline const std::string KeyTab = consoleKeyString(pcKey("Tab").plain);
inline const std::string KeyShiftTab = consoleKeyString(pcKey("Tab").shift);
inline const std::string KeyUp = consoleKeyString(pcKey("Up").plain);
inline const std::string KeyDown = consoleKeyString(pcKey("Down").plain);
inline const std::string KeyLeft = consoleKeyString(pcKey("Left").plain);
inline const std::string KeyRight = consoleKeyString(pcKey("Right").plain);
inline const std::string KeyPgUp = consoleKeyString(pcKey("PgUp").plain);
inline const std::string KeyPgDn = consoleKeyString(pcKey("PgDn").plain);
inline const std::string KeyHome = consoleKeyString(pcKey("Home").plain);
inline const std::string KeyEnd = consoleKeyString(pcKey("End").plain);
inline const std::string KeyIns = consoleKeyString(pcKey("Ins").plain);
inline const std::string KeyDel = consoleKeyString(pcKey("Del").plain);
inline const std::string KeyCtrlUp = consoleKeyString(pcKey("Up").ctrl);
inline const std::string KeyCtrlDown = consoleKeyString(pcKey("Down").ctrl);
inline const std::string KeyCtrlPgUp = consoleKeyString(pcKey("PgUp").ctrl);
// Ctrl+PgDn arrives as 255, 118; screens upper-case before comparing, which makes it 86.
inline const std::string KeyCtrlPgDn = KeyUpper(consoleKeyString(pcKey("PgDn").ctrl));
inline const std::string KeyF2 = consoleKeyString(pcKey("F2").plain);
inline const std::string KeyF9 = consoleKeyString(pcKey("F9").plain);
inline const std::string KeyF10 = consoleKeyString(pcKey("F10").plain);
inline const std::string KeyF11 = consoleKeyString(pcKey("F11").plain);

void WaitKey(std::string& key);
void FlushKeys();
void WaitKeyDiscard();
void PauseOnKey();
