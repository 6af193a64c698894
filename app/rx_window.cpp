/*
 * Turns each logger operation into index-then-data byte accesses in board memory. The selected
 * index persists between calls: ReadLogByte only reads the data byte and relies on BeginReadOut
 * having chosen RegCmdLog. A read-out therefore runs BeginReadOut, the ReadLogByte calls, then
 * EndReadOut. RegCntDivLo and RegCntDivHi give the counter when read and take the baud divisor
 * when written.
 */
#include "app/rx_window.h"

#include <cmath>

#include "board/board_memory.h"
#include "toolkit/numbers/number_format.h"
#include "toolkit/numbers/number_text.h"

uint32_t rxWindowOffset = 0x350;

namespace {

void selectRegister(uint8_t index) {
    BoardStore8(rxWindowOffset + RxIndexOffset, index);
}
void writeData(uint8_t value) {
    BoardStore8(rxWindowOffset + RxDataOffset, value);
}
uint8_t readData() {
    return BoardLoad8(rxWindowOffset + RxDataOffset);
}

void writeRegister(uint8_t index, uint8_t value) {
    selectRegister(index);
    writeData(value);
}

uint8_t readRegister(uint8_t index) {
    selectRegister(index);
    return readData();
}

int32_t toInt32(double value) {
    // The test precedes the cast because converting an out-of-range double is undefined.
    // OutOfRange32 has its low 16 bits clear, so such a rate writes 0 to both divisor registers.
    if (!std::isfinite(value) || value < INT32_MIN || value > INT32_MAX) return OutOfRange32;
    return static_cast<int32_t>(value);
}

uint8_t lowByte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

uint16_t ReadCountWord() {
    uint8_t low = readRegister(RegCntDivLo);
    uint8_t high = readRegister(RegCntDivHi);
    return static_cast<uint16_t>(high * 256 + low);
}

std::string CountText(uint16_t countWord) {
    return std::string(countWord & 0x8000 ? "1" : "0") + "/" + DecZeroPadStr(countWord & 0x7FFF, 5);
}

uint8_t ReadMode() {
    return readRegister(RegMode);
}

std::string ModeText(uint8_t mode) {
    const char* digits = "0123456789ABCDEF";
    std::string text;
    if (mode >= 16) text += digits[mode / 16];
    return text + digits[mode % 16];
}

int32_t BaudDivisor(const std::string& text) {
    // Adding 0.5 before the floor rounds to nearest: 115200 gives 1085.07, so 1085, written as
    // 0x3D low and 0x04 high.
    long double quotient = BaudDividend / static_cast<long double>(NumberTextReal(text)) + 0.5L;
    return toInt32(static_cast<double>(std::floor(quotient)));
}

void SetBaudRate(const std::string& text) {
    int32_t divisor = BaudDivisor(text);
    writeRegister(RegCntDivLo, lowByte(divisor));
    writeRegister(RegCntDivHi, lowByte(divisor >> 8));
}

int32_t ModeValue(const std::string& text) {
    int64_t value = NumberTextValue("&H" + text);
    return value < INT32_MIN || value > INT32_MAX ? OutOfRange32 : static_cast<int32_t>(value);
}

void SetMode(const std::string& text) {
    if (text.empty()) return;
    // The register is selected before the text is looked at.
    selectRegister(RegMode);
    writeData(lowByte(ModeValue(text)));
}

void CopyWriteToRead(uint8_t mode) {
    writeRegister(RegMode, mode | ModeXferBit);
    writeRegister(RegCmdLog, CmdWrToRd);
    // Puts back the mode the caller read, so ModeXferBit stays set if it was set before.
    writeRegister(RegMode, mode);
}

void ResetWriteCounter() {
    writeRegister(RegCmdLog, CmdResetWr);
}

uint16_t BeginReadOut(uint8_t mode) {
    writeRegister(RegMode, mode | ModeXferBit);
    writeRegister(RegCmdLog, CmdWrToRd);
    // Reading the counter leaves RegCntDivHi selected, so it must come before RegCmdLog is
    // selected for the log bytes.
    uint16_t countWord = ReadCountWord();
    // The log bytes come from RegCmdLog, which stays selected for the whole read-out.
    selectRegister(RegCmdLog);
    return countWord;
}

uint8_t ReadLogByte() {
    return readData();
}

void EndReadOut(uint8_t mode) {
    writeRegister(RegMode, mode);
}
