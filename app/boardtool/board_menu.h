#pragma once
// boardtool's key screen: the board memory and configuration-space dumps, saving and loading
// the configuration image, and writing it back to the board.

// Draws the screen, waits for one key and performs it; false when the key quits.
bool BoardMenuPass();
