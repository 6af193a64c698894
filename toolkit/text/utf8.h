#pragma once
// UTF-8, the form the access library's settings, paths and log take, and rxlogctl's JSON: to
// and from the UTF-16 of the Windows API (Windows only).
#include <string>

std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);
