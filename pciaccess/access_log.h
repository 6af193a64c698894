#pragma once
// The library's failure log: every failure of an entry point is appended, with its reason, to
// PCIAccessDll.log in the working directory, or to the file PCIACCESS_LOG names. The library
// never writes to the terminal; a line the log cannot safely take (see append_file.h) is
// dropped.
#include <cstdint>
#include <string>

// Names the entry point that the following failures belong to.
void accessLogContext(const char* entryPoint);
void accessLogFailure(const std::string& reason);
// The system's text for an errno value.
std::string systemError(int error);
// A number as the log shows identifiers and offsets: upper-case hexadecimal, at least 4 digits.
std::string logHex(uint64_t value);
