#pragma once
// The emulated board kept in a file between runs (PCIACCESS_EMU_BOARD), run after run through
// the built library.
#include <string>

#include "tests/pciaccess/emulator/emulator_fixture.h"
#include "tests/pciaccess/test_files.h"
#include "tests/pciaccess/test_platform.h"

class BoardFileTest : public EmulatorTest {
  protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        setSetting("PCIACCESS_EMU_BOARD", boardFile());
    }
    std::string boardFile() const { return dir.path + "/board"; }

    // One run of a program: the board opened and mapped; the run ends with closeBoard.
    void run(const std::string& serial) {
        setSetting("PCIACCESS_EMU_SERIAL", serial);
        openAndMap();
    }
    uint16_t copyAndReadCount() {
        writeRegister(0x3B, 0x01);
        return static_cast<uint16_t>(readRegister(0x38) | readRegister(0x39) << 8);
    }
    std::string readOut() {
        board[RxIndex] = 0x3B;
        std::string log;
        for (int i = 0; i < 8192; ++i)
            log += static_cast<char>(board[RxData]);
        return log;
    }
    uint8_t configByte(uint32_t offset) {
        uint8_t value = 0;
        dll.ReadWriteConfigSpace(&value, 1, offset, -1);
        return value;
    }
};
