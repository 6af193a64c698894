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
// What the last entry point called logged last (empty when it logged nothing), kept whether
// or not the log could be written: a tool shows it under its own failure line.
const std::string& accessLastReason();
// A number as the log shows identifiers and offsets: upper-case hexadecimal, at least 4 digits.
std::string logHex(uint64_t value);
