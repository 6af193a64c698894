#pragma once
// A hexadecimal text typed at a prompt, read as a 32-bit number; a text that cannot be one
// ends the program on the screen, so this module stands on the console (the number formats
// do not).
#include <cstdint>
#include <string>

// Reads up to 8 hexadecimal characters (any other character counts as 0) after removing the
// leading blanks from the caller's text. An empty or longer text ends the program with
// "Too long hexa string!", which stays readable in the terminal after the end.
int32_t HexStrToInt(std::string& text);
