#include "pciaccess/emulator/rx_logger.h"

#include <algorithm>
#include <cstring>

#include "pciaccess/emulator/serial_source.h"

namespace {

constexpr uint16_t CountMask = 0x7FFF;
constexpr uint16_t WrapFlag = 0x8000;
constexpr uint64_t NsPerDivisorByte = 80;  // 10 bits of 8 ns clock periods each

// The board's state as a run hands it on (settledNs: the clock up to which the line's bytes
// have been taken).
RxLoggerState logger{};
bool ringOrderReadOut = false;

// Counts n bytes that have been put into the ring at the write position (or dropped unseen).
void advanceWrite(uint64_t n) {
    logger.writeCount = static_cast<uint16_t>((logger.writeCount + n) & CountMask);
    if (logger.writePos + n >= RxRingSize) logger.wrapped = true;
    logger.writePos = static_cast<uint32_t>((logger.writePos + n) % RxRingSize);
}

// Takes the bytes a live line has delivered by nowNs into the ring, at the times they came;
// with the divisor 0 the receiver is off and they are lost.
void captureArrived(uint64_t nowNs) {
    uint64_t arrived = serialArrived(nowNs);
    if (logger.divisor == 0) {
        serialDiscard(arrived);
        return;
    }
    if (arrived > RxRingSize) {
        // Only the last ring-full can still be seen: the others are counted unread.
        advanceWrite(serialDiscard(arrived - RxRingSize));
        arrived = RxRingSize;
    }
    while (arrived > 0) {
        size_t room =
            static_cast<size_t>(std::min<uint64_t>(arrived, RxRingSize - logger.writePos));
        size_t got = serialReceive(logger.ring + logger.writePos, room, nowNs, 0);
        advanceWrite(got);
        if (got < room) break;
        arrived -= got;
    }
}

// Takes the bytes the line has delivered by nowNs into the ring.
void capture(uint64_t nowNs) {
    if (logger.mode & ModeXferBit) return;
    if (serialIsLive()) {
        captureArrived(nowNs);
        return;
    }
    if (logger.divisor == 0 || nowNs <= logger.settledNs) {
        logger.settledNs = std::max(logger.settledNs, nowNs);
        return;
    }
    uint64_t nsPerByte = NsPerDivisorByte * logger.divisor;
    uint64_t due = (nowNs - logger.settledNs) / nsPerByte;
    uint64_t byteNs = logger.settledNs + nsPerByte;
    logger.settledNs += due * nsPerByte;
    if (due > RxRingSize) {
        // Only the last ring-full can still be seen; a source that can skip saves the work.
        uint64_t dropped = serialDiscard(due - RxRingSize);
        advanceWrite(dropped);
        due -= dropped;
        byteNs += dropped * nsPerByte;
    }
    while (due > 0) {
        size_t room = static_cast<size_t>(std::min<uint64_t>(due, RxRingSize - logger.writePos));
        size_t got = serialReceive(logger.ring + logger.writePos, room, byteNs, nsPerByte);
        advanceWrite(got);
        if (got < room) break;
        due -= got;
        byteNs += got * nsPerByte;
    }
}

void setDivisor(uint16_t value) {
    logger.divisor = value;
    if (logger.divisor != 0) serialSetBaud((BaudDividend + logger.divisor / 2) / logger.divisor);
}

void command(uint8_t value) {
    if (value == CmdWrToRd) {
        logger.readCount =
            static_cast<uint16_t>(logger.writeCount | (logger.wrapped ? WrapFlag : 0));
        logger.readPos = logger.wrapped && !ringOrderReadOut ? logger.writePos : 0;
    } else if (value == CmdResetWr) {
        std::memset(logger.ring, 0, sizeof logger.ring);
        logger.writePos = 0;
        logger.writeCount = 0;
        logger.wrapped = false;
    }
}

uint8_t nextLogByte() {
    uint8_t value = logger.ring[logger.readPos];
    logger.readPos = (logger.readPos + 1) % RxRingSize;
    return value;
}

}  // namespace

void rxLoggerPowerUp(uint64_t nowNs) {
    logger = RxLoggerState{};
    logger.selected = RegCntDivLo;
    logger.settledNs = nowNs;
    setDivisor(PowerUpDivisor);
}

void rxLoggerSave(RxLoggerState& state, uint64_t nowNs) {
    capture(nowNs);
    state = logger;
}

void rxLoggerResume(const RxLoggerState& state) {
    logger = state;
    // A board file from elsewhere may hold positions past the ring.
    logger.writePos %= RxRingSize;
    logger.readPos %= RxRingSize;
    logger.writeCount &= CountMask;
    logger.wrapped = logger.wrapped != 0;
    setDivisor(logger.divisor);
}

void rxLoggerReadOutInRingOrder(bool ringOrder) {
    ringOrderReadOut = ringOrder;
}

void rxLoggerSelect(uint8_t index, uint64_t nowNs) {
    capture(nowNs);
    logger.selected = index;
}

uint8_t rxLoggerSelected() {
    return logger.selected;
}

uint8_t rxLoggerReadData(uint64_t nowNs) {
    capture(nowNs);
    switch (logger.selected) {
        case RegCntDivLo:
            return static_cast<uint8_t>(logger.readCount);
        case RegCntDivHi:
            return static_cast<uint8_t>(logger.readCount >> 8);
        case RegMode:
            return logger.mode;
        case RegCmdLog:
            return nextLogByte();
        default:
            return 0;
    }
}

void rxLoggerWriteData(uint8_t value, uint64_t nowNs) {
    capture(nowNs);
    switch (logger.selected) {
        case RegCntDivLo:
            setDivisor(static_cast<uint16_t>((logger.divisor & 0xFF00) | value));
            break;
        case RegCntDivHi:
            setDivisor(static_cast<uint16_t>((logger.divisor & 0x00FF) | value << 8));
            break;
        case RegMode:
            logger.mode = value;
            break;
        case RegCmdLog:
            command(value);
            break;
        default:
            break;
    }
}
