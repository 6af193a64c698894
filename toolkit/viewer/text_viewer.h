#pragma once
// The text viewer: pages through a text file or any array of lines in a fixed full-screen
// layout.
#include <string>
#include <vector>

void ViewTextFile(const std::string& name);
// lines[0] is unused: lines are numbered from 1 to the array's upper bound, lines.size() - 1.
void ViewTxtArray(const std::string& title, const std::vector<std::string>& lines, int count);
