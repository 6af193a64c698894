#pragma once
// PCIAccessDll: the board access library the tool loads by name at start-up. It opens a board
// by PCI vendor and device identifier, maps its memory into the process and moves bytes to and
// from its memory and configuration space. Back ends serve these entry points, chosen by the
// library's own environment variable PCIACCESS_BACKEND: on Linux `sysfs` (the default) drives
// a real board through /sys/bus/pci, `emulator` a simulated board with the receive logger. On
// Windows the board maker's PCIAccessDll.dll drives real boards; ours is the emulator alone.
// PCIACCESS_BOARD_ID=vvvv:dddd (hexadecimal) names the identifiers that InitPCIAccess looks for
// in place of those it is given: a stand-in device, or a board variant with other identifiers.
//
// Every result is a 32-bit integer: 0 for success and -1 for a failure, whose reason goes to
// PCIAccessDll.log in the working directory (or the file PCIACCESS_LOG names). The read entry
// points return the value read, or -1 (all ones, as a failed bus read gives) on a failure.
#include <stdint.h>

// The library exports the entry points under their plain names and nothing else. The test
// builds that stand for a board maker's other possible builds name their exports in a .def
// file instead (PCIACCESS_EXPORTS_BY_DEF).
#if defined(PCIACCESS_BUILDING) && defined(PCIACCESS_EXPORTS_BY_DEF)
#define PCIACCESS_EXPORT
#elif defined(PCIACCESS_BUILDING) && defined(_WIN32)
#define PCIACCESS_EXPORT __declspec(dllexport)
#elif defined(PCIACCESS_BUILDING)
#define PCIACCESS_EXPORT __attribute__((visibility("default")))
#else
#define PCIACCESS_EXPORT
#endif

// The entry points' calling convention: the compiler's own (cdecl on 32-bit x86) unless a
// build says otherwise (__stdcall, as a board maker's 32-bit DLL may have them).
#ifndef PCIACCESS_CALL
#define PCIACCESS_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens the index-th board (0 = the first) with these identifiers.
PCIACCESS_EXPORT int32_t PCIACCESS_CALL InitPCIAccess(int32_t vendorId, int32_t deviceId,
                                                      int32_t index);
// Releases the board, its mapping and everything else the library holds.
PCIACCESS_EXPORT int32_t PCIACCESS_CALL Close(void);
// Single accesses of board memory at a byte offset; selector 0 is the mapped memory.
PCIACCESS_EXPORT int32_t PCIACCESS_CALL ReadDW(int32_t offset, int32_t selector);
PCIACCESS_EXPORT int32_t PCIACCESS_CALL WriteDW(int32_t value, int32_t offset, int32_t selector);
PCIACCESS_EXPORT int32_t PCIACCESS_CALL ReadW(int32_t offset, int32_t selector);
PCIACCESS_EXPORT int32_t PCIACCESS_CALL WriteW(int32_t value, int32_t offset, int32_t selector);
PCIACCESS_EXPORT int32_t PCIACCESS_CALL ReadB(int32_t offset, int32_t selector);
PCIACCESS_EXPORT int32_t PCIACCESS_CALL WriteB(int32_t value, int32_t offset, int32_t selector);
// count 32-bit words, one access each, from ascending offsets.
PCIACCESS_EXPORT int32_t PCIACCESS_CALL ReadDWBuffer(void* buffer, uint32_t count, int32_t offset,
                                                     int32_t selector);
PCIACCESS_EXPORT int32_t PCIACCESS_CALL WriteDWBuffer(const void* buffer, uint32_t count,
                                                      int32_t offset, int32_t selector);
// DMA memory for the board; neither back end can provide it.
PCIACCESS_EXPORT int32_t PCIACCESS_CALL AllocateMemory(void** address, uint32_t size);
PCIACCESS_EXPORT int32_t PCIACCESS_CALL ReleaseMemory(void* address);
// direction -1 reads configuration space into buffer, 0 writes buffer into it.
PCIACCESS_EXPORT int32_t PCIACCESS_CALL ReadWriteConfigSpace(void* buffer, int32_t length,
                                                             int32_t offset, int32_t direction);
// Maps the board memory and stores its base into *address; the two further arguments are 0.
PCIACCESS_EXPORT int32_t PCIACCESS_CALL Mmap(void** address, int32_t reserved1, int32_t reserved2);
PCIACCESS_EXPORT int32_t PCIACCESS_CALL MUnmap(void* address);
// Why the last entry point called failed, as its line in the log says it (without time and
// entry point), for a tool to show under its own failure line: copies at most size - 1 bytes
// and a terminating zero into text and returns the whole reason's length, 0 when the last
// call logged nothing. Reading it calls no board and changes nothing. The board maker's
// library has no such entry point: a tool binds it only when it is there.
PCIACCESS_EXPORT int32_t PCIACCESS_CALL LastFailureReason(char* text, int32_t size);

// The entry points as the tool binds them by name.
typedef int32_t (*InitPCIAccessFn)(int32_t, int32_t, int32_t);
typedef int32_t (*CloseFn)(void);
typedef int32_t (*ReadDWFn)(int32_t, int32_t);
typedef int32_t (*WriteDWFn)(int32_t, int32_t, int32_t);
typedef int32_t (*ReadWFn)(int32_t, int32_t);
typedef int32_t (*WriteWFn)(int32_t, int32_t, int32_t);
typedef int32_t (*ReadBFn)(int32_t, int32_t);
typedef int32_t (*WriteBFn)(int32_t, int32_t, int32_t);
typedef int32_t (*ReadDWBufferFn)(void*, uint32_t, int32_t, int32_t);
typedef int32_t (*WriteDWBufferFn)(const void*, uint32_t, int32_t, int32_t);
typedef int32_t (*AllocateMemoryFn)(void**, uint32_t);
typedef int32_t (*ReleaseMemoryFn)(void*);
typedef int32_t (*ReadWriteConfigSpaceFn)(void*, int32_t, int32_t, int32_t);
typedef int32_t (*MmapFn)(void**, int32_t, int32_t);
typedef int32_t (*MUnmapFn)(void*);
typedef int32_t (*LastFailureReasonFn)(char*, int32_t);

#ifdef __cplusplus
}
#endif
