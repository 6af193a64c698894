#pragma once
// Calling the access library's entry points whatever calling convention the board maker
// built them with. On x86-64 (Windows and Linux) there is one convention: the binding calls
// the addresses it looked up directly. A 32-bit Windows DLL may be cdecl (the caller removes
// the arguments from the stack) or stdcall (the entry point removes them): a call declared
// with the wrong one leaves the stack pointer off by the arguments' bytes, and the tool would
// go on with a corrupted stack. Where that can happen the binding calls through
// CallRestoringStack (entry_point_call_x86.cpp), which keeps the stack pointer itself and puts
// it back after the call, so both conventions leave it right.
#include <cstdint>

inline constexpr bool EntryCallsRestoreStack = sizeof(void*) == 4;

// Calls entry with count 32-bit arguments (words[0] first, as the C declaration lists them),
// pushed right to left as both conventions expect; returns the entry point's 32-bit result.
int32_t CallRestoringStack(void* entry, const uint32_t* words, uint32_t count);
