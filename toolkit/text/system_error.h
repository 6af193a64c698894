#pragma once
// The one way the tools and the access library name a system error: the system's own text
// for an error code (an errno value on POSIX, a Win32 error code on Windows), in UTF-8 (on
// Windows from the system's UTF-16), without the line end and blanks the system ends it
// with; "error N" when the system has no text for the code.
#include <string>

std::string SystemErrorText(int error);
// Windows back end alone: the system's text in US English, for a console whose code page
// cannot spell the text in the user's language; empty when the system has no English text.
std::string EnglishSystemErrorText(int error);
