#pragma once
// The receive-logging menu: one screen showing the logger's baud text, mode byte and
// counter, acting on one key per pass.
#include <cstdint>
#include <string>

// The text last typed at the baud prompt; "???" until the first entry.
extern std::string baudText;

// The menu's S: reads the whole log out of the logger and replaces "SerLog.txt" beside the
// executable with it; a failure is shown on the alert line with the system's reason.
void SaveLog(uint8_t mode);
// Draws the menu rows 1 to 11 and leaves the cursor on row 22.
void DrawRxMenu(uint16_t countWord, uint8_t mode);
// One pass: fresh register reads, the menu, one key and its action. Returns false when the
// key asks to leave the menu.
bool RxMenuPass();
