#pragma once
// The Windows back ends' text: this library's byte strings (UTF-8, the form its settings and
// paths take) to and from the UTF-16 of the Win32 API, and the system's text for an error code.
#include <string>

std::wstring wideText(const std::string& utf8);
std::string utf8Text(const std::wstring& wide);
std::string windowsErrorText(unsigned long code);
