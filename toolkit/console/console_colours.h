#pragma once
// The sixteen colour numbers of the PC's text screen, as consoleColor and a cell's attribute
// (foreground + 16 x background) take them: bit 0 blue, bit 1 green, bit 2 red, bit 3
// bright. A terminal numbers its colours in another order (screen_render.h maps them).

inline constexpr int Black = 0;
inline constexpr int Blue = 1;
inline constexpr int Green = 2;
inline constexpr int Cyan = 3;
inline constexpr int Red = 4;
inline constexpr int Magenta = 5;
inline constexpr int Brown = 6;
inline constexpr int LightGrey = 7;
inline constexpr int DarkGrey = 8;
inline constexpr int LightBlue = 9;
inline constexpr int LightGreen = 10;
inline constexpr int LightCyan = 11;
inline constexpr int LightRed = 12;
inline constexpr int LightMagenta = 13;
inline constexpr int Yellow = 14;
inline constexpr int White = 15;
