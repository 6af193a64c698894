#pragma once
// The receive logger's register window in board memory: an index byte selects one of the
// logger's registers and the data byte reads or writes it. Every operation here is a fixed
// sequence of single byte accesses that must not interleave with any other.
#include <cstdint>
#include <string>

extern uint32_t rxWindowOffset;  // 0x350 on this board

inline constexpr uint32_t RxDataOffset = 0x1B000;   // + rxWindowOffset
inline constexpr uint32_t RxIndexOffset = 0x1B001;  // + rxWindowOffset

inline constexpr uint8_t RegCntDivLo = 0x38;
inline constexpr uint8_t RegCntDivHi = 0x39;
inline constexpr uint8_t RegMode = 0x3A;
inline constexpr uint8_t RegCmdLog = 0x3B;
inline constexpr uint8_t CmdWrToRd = 1;
inline constexpr uint8_t CmdResetWr = 2;
inline constexpr uint8_t ModeXferBit = 0x10;
inline constexpr double BaudDividend = 125000000.0;
// What a number that does not fit in 32 signed bits becomes.
inline constexpr int32_t OutOfRange32 = INT32_MIN;

uint16_t ReadCountWord();
// "1/" or "0/" for bit 15, then the count in bits 0-14 as five digits.
std::string CountText(uint16_t countWord);
uint8_t ReadMode();
// The mode byte as the menu shows it: upper-case hexadecimal without leading zeros.
std::string ModeText(uint8_t mode);
void SetBaudRate(const std::string& text);
void SetMode(const std::string& text);
void CopyWriteToRead(uint8_t mode);
void ResetWriteCounter();
uint16_t BeginReadOut(uint8_t mode);
uint8_t ReadLogByte();
void EndReadOut(uint8_t mode);

// The divisor written for a typed baud rate, before its low 16 bits are taken.
int32_t BaudDivisor(const std::string& text);
// The value written for a typed mode text, before its low 8 bits are taken.
int32_t ModeValue(const std::string& text);
