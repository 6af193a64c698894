#pragma once
// Reading tokens out of typed text, and fitting texts into the fixed-width fields of a screen.
// Positions are 1-based; each reader takes a position in and gives it back advanced. A reader
// sets found only when it read a token; otherwise the token is empty and a value is 0. A
// position below 1 counts as 1.
#include <cstdint>
#include <string>

// Reads the next token; every character of delimiters separates tokens. The position is left
// on the delimiter that ended the token, or one past the end of the text.
void ReadTokenDelim(const std::string& text, int& position, const std::string& delimiters,
                    std::string& token, bool& found);
// ReadTokenDelim with blank, comma and tab as the delimiters.
void ReadToken(const std::string& text, int& position, std::string& token, bool& found);
// Reads the next run of digits, colons, semicolons and signs ("12:30", "-5") and gives its
// leading signed decimal number in 32 bits; the position is left after the run.
void ReadNumberToken(const std::string& text, int& position, int32_t& value, bool& found);
// Reads the next token written between double quotes; only blanks, commas and tabs may stand
// before the opening quote. The position is left after the closing quote.
void ReadQuotedToken(const std::string& text, int& position, std::string& token, bool& found);

// The text without its leading and trailing blanks (tabs and other bytes stay).
std::string TrimBlanks(const std::string& text);
// The text cut or padded with blanks to exactly width characters.
std::string FitText(const std::string& text, int width);
// As FitText, but a text longer than width shows its first width - 3 characters and "...".
std::string FitTextEllipsis(const std::string& text, int width);
// The text with each control byte (below 32) replaced by a blank: a name drawn on the
// screen keeps every byte in a cell of its own and can never move the cursor or ring the
// bell, as a file's control bytes show in the text viewer.
std::string BlankControlBytes(std::string text);
