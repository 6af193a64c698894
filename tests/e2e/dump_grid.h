#pragma once
// What the dump screens (board memory, configuration space) show in their grid, read from the
// terminal they draw on.
#include <string>

#include "tests/e2e/tmux_session.h"

// The 256 bytes of the grid, rows 5 to 20 of 16 bytes each; empty while the grid is not (yet)
// on the screen.
std::string dumpGridBytes(TmuxSession& session);
