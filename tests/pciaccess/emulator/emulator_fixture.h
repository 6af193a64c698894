#pragma once
// The emulated board through the built library's entry points (loaded as the tool loads it),
// with its trace and log in a temporary directory and a silent serial line unless a test
// chooses another.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pciaccess/pci_access.h"
#include "tests/pciaccess/test_files.h"

inline constexpr int32_t Vendor = 0x1172;
inline constexpr int32_t Device = 0x5680;
inline constexpr int32_t RxData = 0x1B350;
inline constexpr int32_t RxIndex = 0x1B351;

// The lines of a text, each without its line end.
std::vector<std::string> lines(const std::string& text);

// The entry points of the built library, as the tool binds them.
struct AccessLibrary {
    InitPCIAccessFn InitPCIAccess;
    CloseFn Close;
    ReadDWFn ReadDW;
    WriteDWFn WriteDW;
    ReadWFn ReadW;
    WriteWFn WriteW;
    ReadBFn ReadB;
    WriteBFn WriteB;
    ReadDWBufferFn ReadDWBuffer;
    WriteDWBufferFn WriteDWBuffer;
    AllocateMemoryFn AllocateMemory;
    ReleaseMemoryFn ReleaseMemory;
    ReadWriteConfigSpaceFn ReadWriteConfigSpace;
    MmapFn Mmap;
    MUnmapFn MUnmap;
};

// Bound once, on first use.
const AccessLibrary& boundLibrary();

class EmulatorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void openAndMap();
    void closeBoard();
    void writeRegister(uint8_t index, uint8_t value);
    uint8_t readRegister(uint8_t index);
    std::string log() const { return dir.path + "/access.log"; }
    std::string trace() const { return dir.path + "/trace"; }
    std::vector<std::string> traceLines() const { return lines(readWholeFile(trace())); }
    bool logSays(const std::string& text) const;

    const AccessLibrary& dll = boundLibrary();
    TempDir dir;
    bool open = false;
    volatile uint8_t* board = nullptr;
};
