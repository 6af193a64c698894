#include "pciaccess/emulator/rx_logger.h"

#include <algorithm>
#include <cstring>

#include "pciaccess/emulator/serial_source.h"

namespace {

constexpr uint16_t CountMask = 0x7FFF;
constexpr uint16_t WrapFlag = 0x8000;
constexpr uint64_t NsPerDivisorByte = 80;  // 10 bits of 8 ns clock periods each

uint8_t ring[RxRingSize];
uint32_t writePos = 0;
uint16_t writeCount = 0;
bool wrapped = false;
uint32_t readPos = 0;
uint16_t readCount = 0;
uint16_t divisor = PowerUpDivisor;
uint8_t mode = 0;
uint8_t selected = RegCntDivLo;
uint64_t settledNs = 0;  // the clock up to which the line's bytes have been taken
bool ringOrderReadOut = false;

// Counts n bytes that have been put into the ring at the write position (or dropped unseen).
void advanceWrite(uint64_t n) {
    writeCount = static_cast<uint16_t>((writeCount + n) & CountMask);
    if (writePos + n >= RxRingSize) wrapped = true;
    writePos = static_cast<uint32_t>((writePos + n) % RxRingSize);
}

// Takes the bytes a live line has delivered by nowNs into the ring, at the times they came;
// with the divisor 0 the receiver is off and they are lost.
void captureArrived(uint64_t nowNs) {
    uint64_t arrived = serialArrived(nowNs);
    if (divisor == 0) {
        serialDiscard(arrived);
        return;
    }
    if (arrived > RxRingSize) {
        // Only the last ring-full can still be seen: the others are counted unread.
        advanceWrite(serialDiscard(arrived - RxRingSize));
        arrived = RxRingSize;
    }
    while (arrived > 0) {
        size_t room = static_cast<size_t>(std::min<uint64_t>(arrived, RxRingSize - writePos));
        size_t got = serialReceive(ring + writePos, room, nowNs, 0);
        advanceWrite(got);
        if (got < room) break;
        arrived -= got;
    }
}

// Takes the bytes the line has delivered by nowNs into the ring.
void capture(uint64_t nowNs) {
    if (mode & ModeXferBit) return;
    if (serialIsLive()) {
        captureArrived(nowNs);
        return;
    }
    if (divisor == 0 || nowNs <= settledNs) {
        settledNs = std::max(settledNs, nowNs);
        return;
    }
    uint64_t nsPerByte = NsPerDivisorByte * divisor;
    uint64_t due = (nowNs - settledNs) / nsPerByte;
    uint64_t byteNs = settledNs + nsPerByte;
    settledNs += due * nsPerByte;
    if (due > RxRingSize) {
        // Only the last ring-full can still be seen; a source that can skip saves the work.
        uint64_t dropped = serialDiscard(due - RxRingSize);
        advanceWrite(dropped);
        due -= dropped;
        byteNs += dropped * nsPerByte;
    }
    while (due > 0) {
        size_t room = static_cast<size_t>(std::min<uint64_t>(due, RxRingSize - writePos));
        size_t got = serialReceive(ring + writePos, room, byteNs, nsPerByte);
        advanceWrite(got);
        if (got < room) break;
        due -= got;
        byteNs += got * nsPerByte;
    }
}

void setDivisor(uint16_t value) {
    divisor = value;
    if (divisor != 0) serialSetBaud((BaudDividend + divisor / 2) / divisor);
}

void command(uint8_t value) {
    if (value == CmdWrToRd) {
        readCount = static_cast<uint16_t>(writeCount | (wrapped ? WrapFlag : 0));
        readPos = wrapped && !ringOrderReadOut ? writePos : 0;
    } else if (value == CmdResetWr) {
        std::memset(ring, 0, sizeof ring);
        writePos = 0;
        writeCount = 0;
        wrapped = false;
    }
}

uint8_t nextLogByte() {
    uint8_t value = ring[readPos];
    readPos = (readPos + 1) % RxRingSize;
    return value;
}

}  // namespace

void rxLoggerPowerUp(uint64_t nowNs) {
    std::memset(ring, 0, sizeof ring);
    writePos = readPos = 0;
    writeCount = readCount = 0;
    wrapped = false;
    mode = 0;
    selected = RegCntDivLo;
    settledNs = nowNs;
    setDivisor(PowerUpDivisor);
}

void rxLoggerSave(RxLoggerState& state, uint64_t nowNs) {
    capture(nowNs);
    std::memcpy(state.ring, ring, sizeof ring);
    state.writePos = writePos;
    state.readPos = readPos;
    state.writeCount = writeCount;
    state.readCount = readCount;
    state.divisor = divisor;
    state.wrapped = wrapped;
    state.mode = mode;
    state.selected = selected;
    state.settledNs = settledNs;
}

void rxLoggerResume(const RxLoggerState& state) {
    std::memcpy(ring, state.ring, sizeof ring);
    writePos = state.writePos % RxRingSize;
    readPos = state.readPos % RxRingSize;
    writeCount = state.writeCount & CountMask;
    readCount = state.readCount;
    wrapped = state.wrapped != 0;
    mode = state.mode;
    selected = state.selected;
    settledNs = state.settledNs;
    setDivisor(state.divisor);
}

void rxLoggerReadOutInRingOrder(bool ringOrder) {
    ringOrderReadOut = ringOrder;
}

void rxLoggerSelect(uint8_t index, uint64_t nowNs) {
    capture(nowNs);
    selected = index;
}

uint8_t rxLoggerSelected() {
    return selected;
}

uint8_t rxLoggerReadData(uint64_t nowNs) {
    capture(nowNs);
    switch (selected) {
        case RegCntDivLo:
            return static_cast<uint8_t>(readCount);
        case RegCntDivHi:
            return static_cast<uint8_t>(readCount >> 8);
        case RegMode:
            return mode;
        case RegCmdLog:
            return nextLogByte();
        default:
            return 0;
    }
}

void rxLoggerWriteData(uint8_t value, uint64_t nowNs) {
    capture(nowNs);
    switch (selected) {
        case RegCntDivLo:
            setDivisor(static_cast<uint16_t>((divisor & 0xFF00) | value));
            break;
        case RegCntDivHi:
            setDivisor(static_cast<uint16_t>((divisor & 0x00FF) | value << 8));
            break;
        case RegMode:
            mode = value;
            break;
        case RegCmdLog:
            command(value);
            break;
        default:
            break;
    }
}
