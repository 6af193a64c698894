#pragma once
// Screen helpers shared by the toolkit's screens: the default clear, one-line messages that
// put back the colours and cursor they found, alerts, the continue prompt and pauses.
#include <string>

extern int ScreenBackground;  // background of a cleared screen
extern int ScreenMode;        // graphics mode that GraphicsScreen opens

// Sets the screen helpers' defaults (ScreenBackground 0, ScreenMode 17).
void ScreenHelperDefaults();

void ClearScreen();
void MsgLine(int mode, int row, int background, int foreground, std::string& text);
void AlertLine(int row, int background, int foreground, std::string& text, std::string& key,
               int waitMs);
void ErrorAlert(std::string& text);
void ContinuePrompt(int row, int background, int foreground, std::string& text, std::string& key);
void StatusMsg(int row, int background, int foreground, std::string& text);
void ClearRow(int row);
void PressAnyKey();
void PressAnyKeyWait(int ms);
void GraphicsScreen();
