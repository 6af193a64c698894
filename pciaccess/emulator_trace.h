#pragma once
// The library's trace for tests: when PCIACCESS_EMU_TRACE names a file, one line per event is
// appended to it, in order, each in a single write (append_file.h), in upper-case hexadecimal
// without prefix. The CALL lines come with either back end (a real board's included); the
// others only from the emulated board, whose accesses the library serves itself:
//   CALL <EntryPoint> <args...> -> <result>   each library call; a pointer argument shows as *,
//                                             negative numbers as 32-bit two's complement
//   CFG R <offset> <length> / CFG W ...       each configuration-space transfer
//   R <offset> <value> / W <offset> <value>   each load and store in the served pages (2 digits)
// The access lines are written from the fault handler: no allocation, no stdio.
#include <cstdint>
#include <initializer_list>
#include <string>

struct TraceArg {
    TraceArg(int32_t number) : value(static_cast<uint32_t>(number)) {}
    TraceArg(uint32_t number) : value(number) {}
    TraceArg(const void*) : pointer(true) {}
    bool pointer = false;
    uint32_t value = 0;
};

// Starts tracing to path (appending); an empty path means no trace. The trace goes only to a
// regular file of its own or a pipe (append_file.h): false with the reason otherwise, or when
// the file cannot be opened.
bool emuTraceOpen(const std::string& path, std::string& reason);
void emuTraceClose();
void emuTraceCall(const char* entryPoint, std::initializer_list<TraceArg> args, int32_t result);
void emuTraceConfig(bool write, uint32_t offset, uint32_t length);
void emuTraceAccess(bool write, uint32_t offset, uint8_t value);
