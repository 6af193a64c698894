#pragma once
// The emulated board's serial receive logger, as the tool sees it through its register window.
//
// The model (the board's own behaviour, which the tool does not depend on):
// - A capture ring of 8192 bytes is fed by the serial source at the rate the baud divisor sets:
//   125000000 / divisor bits per second, ten bits (start, 8 data, stop) a byte, so one byte
//   takes 80 x divisor nanoseconds. Divisor 0 stops the line. At power-up the divisor is 13021
//   (9600 baud), the mode byte 0, the ring and both counters 0 and register 38h selected.
// - The ring is filled lazily at each register access (index or data byte), with what the
//   line has delivered since the last fill: from the generator or a file, the bytes that have
//   become due at the configured rate; from a live line (a tty, pseudo-terminal or FIFO), the
//   bytes its reader thread has queued with the times they arrived, at the line's own pace.
//   So the ring, the counter and the wrap flag are at each access what a board capturing all
//   along would hold. A divisor change first settles the bytes due at the old rate; while the
//   divisor is 0 a live line's bytes are lost, as the receiver is off.
// - The write counter is 15 bits wide (it counts modulo 32768) and counts every byte captured
//   since the last reset; bit 15 of the counter word is the wrap flag, set once the write
//   position has passed the end of the ring (8192 bytes captured) since the last reset.
// - CmdWrToRd (1 to 3Bh) copies the write counter with its wrap flag to the read counter and
//   points the read side at the oldest byte of the ring: the write position once the ring has
//   wrapped, its start before. The next 8192 reads of 3Bh then return the ring from its oldest
//   byte to its newest; before the first wrap the bytes not captured yet read as 0. Further
//   reads go round the ring again. A board may as well read out in ring order, from the ring's
//   first cell whatever the write position (rxLoggerReadOutInRingOrder): the two read the same
//   until the ring wraps.
// - Reading 38h and 39h gives the low and high byte of the read counter (the counter word);
//   writing them sets the low and high byte of the baud divisor. 3Ah reads and writes the mode
//   byte; the mode values themselves change nothing in the capture.
// - CmdResetWr (2 to 3Bh) empties the ring (all zero) and zeroes the write counter and wrap
//   flag; the read counter keeps its value until the next CmdWrToRd.
// - While bit 4 of the mode byte (ModeXferBit) is raised, capture pauses: the ring and the
//   write counter stay as they were, so a read-out sees a still picture. Nothing received
//   meanwhile is lost: the bytes stay due, and the first access after the bit drops captures
//   them all (the source keeps them: the generator's clock, the live line's queue, or the
//   file).
// - Other commands, other register numbers and reads of unknown registers do nothing and read
//   as 0. The index byte reads back the register number last written.
#include <cstdint>

inline constexpr uint8_t RegCntDivLo = 0x38;
inline constexpr uint8_t RegCntDivHi = 0x39;
inline constexpr uint8_t RegMode = 0x3A;
inline constexpr uint8_t RegCmdLog = 0x3B;
inline constexpr uint8_t CmdWrToRd = 1;
inline constexpr uint8_t CmdResetWr = 2;
inline constexpr uint8_t ModeXferBit = 0x10;
inline constexpr uint32_t RxRingSize = 8192;
inline constexpr uint32_t BaudDividend = 125000000;
inline constexpr uint16_t PowerUpDivisor = 13021;

// Puts the logger in its power-up state; nowNs is the clock (in nanoseconds) it starts from.
// The serial source must be open (serial_source.h).
void rxLoggerPowerUp(uint64_t nowNs);
// Whether CmdWrToRd points the read side at the ring's first cell (ring order) instead of its
// oldest byte; a property of the board, kept across power-ups. Oldest first until set.
void rxLoggerReadOutInRingOrder(bool ringOrder);
// The register window: a store to the index byte, and a load or store of the data byte.
// Each captures what has become due by nowNs first. Safe inside a signal handler.
void rxLoggerSelect(uint8_t index, uint64_t nowNs);
uint8_t rxLoggerSelected();
uint8_t rxLoggerReadData(uint64_t nowNs);
void rxLoggerWriteData(uint8_t value, uint64_t nowNs);

// The logger's whole state, which carries one board from a run to the next (board_image.h).
struct RxLoggerState {
    uint8_t ring[RxRingSize];
    uint32_t writePos;
    uint32_t readPos;
    uint16_t writeCount;
    uint16_t readCount;
    uint16_t divisor;
    uint8_t wrapped;
    uint8_t mode;
    uint8_t selected;
    uint64_t settledNs;  // on the board's clock
};
// The state at nowNs: what has arrived by then is captured first.
void rxLoggerSave(RxLoggerState& state, uint64_t nowNs);
// Takes up a saved state in place of the power-up one; the serial source must be open.
void rxLoggerResume(const RxLoggerState& state);
