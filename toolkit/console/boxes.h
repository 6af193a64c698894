#pragma once
// Frames for boxed screens and tables (single-line box-drawing bytes of code page 437), and
// text drawn over the screen with its blanks left see-through.
#include <string>

// A flag of exactly 1 draws a closed edge (corners); any other value the open edge (T pieces)
// that joins the next box or table row drawn against it.
void DrawBox(int top, int left, int bottom, int right, int topClosed, int bottomClosed);
// A row of framed cells; only the frame is drawn and the cells' contents stay.
void DrawGridRow(int top, int left, int cells, int cellWidth, int height, int topClosed,
                 int bottomClosed);
// The same row of cells with every cell's inside blanked.
void DrawGridRowClear(int top, int left, int cells, int cellWidth, int height, int topClosed,
                      int bottomClosed);
// Text over the screen from (row, column) to the right, or downwards; blanks are not drawn.
// The cursor position and colours are put back afterwards.
void PrintAcross(int row, int column, const std::string& text, int foreground, int background);
void PrintDown(int row, int column, const std::string& text, int foreground, int background);
