#pragma once
// The console's line input: the user types and edits one line after a prompt, on the console's
// screen and keys, and the program gets the line's first field.
#include <string>

// Prints the prompt (and "? " after it when question is set), lets the user edit a line at
// the cursor until Enter or Ctrl+Enter, and returns the line's first field
// (FirstInputField). Editing keys: Backspace, Del, Left, Right, Home, End, Up and Down (one
// screen row), Tab (to the next multiple of 8), Esc (erases the line). Del at the end of the
// line beeps, and so does a key that would make the line longer than the window holds. The
// cursor's visibility is put back after.
std::string consoleInput(const std::string& prompt, bool question);
