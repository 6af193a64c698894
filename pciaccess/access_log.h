#pragma once
// The library's failure log: every failure of an entry point is appended, with its reason, to
// PCIAccessDll.log in the working directory, or to the file PCIACCESS_LOG names. The library
// never writes to the terminal; a line the log cannot safely take (see openForAppend) is
// dropped.
#include <cstdint>
#include <string>

// Opens a file the library appends to (its failure log, the emulator's trace). The library
// runs as root beside the tool, often in a folder other accounts can write, so nothing
// planted at the name may redirect the write to another file: a final symbolic link is never
// followed, and the file is kept only when it is a regular file with no other name (a link
// count of one) or, where `pipeAllowed`, a pipe that somebody reads. A missing file is
// created. -1 with errno set otherwise (ELOOP for a link, EMLINK for a file with another
// name, EINVAL for anything else).
int openForAppend(const std::string& path, bool pipeAllowed);

// Names the entry point that the following failures belong to.
void accessLogContext(const char* entryPoint);
void accessLogFailure(const std::string& reason);
// The system's text for an errno value.
std::string systemError(int error);
// A number as the log shows identifiers and offsets: upper-case hexadecimal, at least 4 digits.
std::string logHex(uint64_t value);
