#pragma once
// The emulated board's memory: one block of bytes seen through two views, the emulator's own,
// always accessible, and the view the tool gets from Mmap, whose register pages the fault
// server keeps inaccessible. A memfd mapped twice on Linux (shared_memory_posix.cpp), a
// section mapped twice on Windows (shared_memory_windows.cpp). One block at a time.
#include <cstddef>
#include <cstdint>
#include <string>

// Creates the block, zeroed, and returns the emulator's view (null with the reason on failure).
uint8_t* sharedMemoryCreate(size_t bytes, std::string& reason);
// A further read-write view of the block (null with the reason on failure).
uint8_t* sharedMemoryMapView(std::string& reason);
void sharedMemoryUnmapView(uint8_t* view);
// Unmaps the emulator's view and releases the block; nothing happens without one.
void sharedMemoryRelease();
