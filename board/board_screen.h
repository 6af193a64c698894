#pragma once
// The board in a tool on the screen (rxlog, boardtool): the board module's defaults, with the
// screen's way of ending after a start-up failure, and the tool's way out.
#include "board/board_open.h"

// The board module's defaults: the screen helpers' settings, a zeroed configImage, and the
// start-up failure lines kept readable in the terminal after the end, which comes after a
// key, with status 0.
void BoardDefaults();
// How a program on the board ends, by its quit key or on a quit request (Ctrl+C, a
// hang-up, kill): the board is closed and the screen cleared.
void CloseBoardAndClear();
