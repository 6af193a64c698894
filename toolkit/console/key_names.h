#pragma once
// The names screens compare key strings against, and the ways screens wait for a key.
#include <string>

inline const std::string KeyEnter{"\x0D"};
inline const std::string KeyEsc{"\x1B"};
inline const std::string KeyTab{"\x09"};
inline const std::string KeyShiftTab{"\xFF\x0F"};
inline const std::string KeyUp{"\xFF\x48"};
inline const std::string KeyDown{"\xFF\x50"};
inline const std::string KeyLeft{"\xFF\x4B"};
inline const std::string KeyRight{"\xFF\x4D"};
inline const std::string KeyPgUp{"\xFF\x49"};
inline const std::string KeyPgDn{"\xFF\x51"};
inline const std::string KeyHome{"\xFF\x47"};
inline const std::string KeyEnd{"\xFF\x4F"};
inline const std::string KeyIns{"\xFF\x52"};
inline const std::string KeyCtrlUp{"\xFF\x8D"};
inline const std::string KeyCtrlDown{"\xFF\x91"};
inline const std::string KeyCtrlPgUp{"\xFF\x84"};
// Ctrl+PgDn arrives as 255, 118; screens upper-case before comparing, which makes it 86.
inline const std::string KeyCtrlPgDn{"\xFF\x56"};
inline const std::string KeyF2{"\xFF\x3C"};
inline const std::string KeyF9{"\xFF\x43"};
inline const std::string KeyF10{"\xFF\x44"};
inline const std::string KeyF11{"\xFF\x85"};

// Upper-cases the bytes a..z only, the scan byte of an extended key included.
std::string KeyUpper(std::string key);

void WaitKey(std::string& key);
void FlushKeys();
void WaitKeyDiscard();
void PauseOnKey();
