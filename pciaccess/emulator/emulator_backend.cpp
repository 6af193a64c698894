#include "pciaccess/emulator/emulator_backend.h"

#include <cstring>
#include <string>

#include "pciaccess/access_log.h"
#include "pciaccess/emulator/board_clock.h"
#include "pciaccess/emulator/board_file.h"
#include "pciaccess/emulator/board_image.h"
#include "pciaccess/emulator/fault_server.h"
#include "pciaccess/emulator/rx_logger.h"
#include "pciaccess/emulator/serial_source.h"
#include "pciaccess/emulator/shared_memory.h"
#include "pciaccess/emulator_trace.h"
#include "pciaccess/platform/host_system.h"

namespace {

constexpr int32_t BoardVendorId = 0x1172;
constexpr int32_t BoardDeviceId = 0x5680;
constexpr uint32_t MemoryBytes = BoardMemoryBytes;
constexpr uint32_t PatternBytes = 0x2000;
constexpr uint32_t PatternMark = 0xC0DE0000;
constexpr size_t ServedBegin = 0x1B000;
constexpr size_t ServedEnd = 0x1D000;
constexpr size_t RxDataOffset = 0x1B350;
constexpr size_t RxIndexOffset = 0x1B351;
constexpr uint32_t ConfigBytes = BoardConfigBytes;

enum class Failure { None, Open, Map, MapNull };

// A PCIe endpoint, signal processing controller, one 32-bit 128 KiB memory BAR, with a power
// management, an MSI and a PCI Express capability.
// clang-format off
constexpr uint8_t PowerUpConfig[64 + 16 * 5] = {
    0x72, 0x11, 0x80, 0x56, 0x06, 0x00, 0x10, 0x00, 0x01, 0x00, 0x80, 0x11, 0x10, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xE0, 0xF7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x72, 0x11, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x00, 0x00,
    // 40h: power management (to 50h)
    0x01, 0x50, 0x03, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 50h: MSI, 64-bit (to 70h)
    0x05, 0x70, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 70h: PCI Express 2.0 endpoint, 256-byte payloads, link x1 at 2.5 GT/s
    0x10, 0x00, 0x02, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// clang-format on

// The bits of each configuration byte that a write can change.
uint8_t writableBits(uint32_t offset) {
    switch (offset) {
        case 0x04:
            return 0x47;  // command: I/O, memory, bus master, parity, SERR
        case 0x05:
            return 0x05;  //          SERR enable, interrupt disable
        case 0x0C:
        case 0x0D:
        case 0x3C:
            return 0xFF;  // cache line, latency, interrupt line
        case 0x12:
            return 0xFE;  // BAR 0 above its 128 KiB
        case 0x13:
            return 0xFF;
        default:
            return 0;
    }
}

Failure failure = Failure::None;
std::string boardFile;      // PCIACCESS_EMU_BOARD: where the board lives between runs, or empty
uint8_t* own = nullptr;     // the emulator's view of the board memory
uint8_t* mapped = nullptr;  // the tool's view, while Mmap holds
uint8_t config[ConfigBytes];

bool readFailure() {
    std::string value = librarySetting("PCIACCESS_EMU_FAIL");
    failure = value == "open"       ? Failure::Open
              : value == "map"      ? Failure::Map
              : value == "map-null" ? Failure::MapNull
                                    : Failure::None;
    if (failure != Failure::None || value.empty()) return true;
    accessLogFailure("unknown PCIACCESS_EMU_FAIL \"" + value + "\" (open, map or map-null)");
    return false;
}

// Loads and stores in the served pages, from the fault handler or from ReadB and WriteB.
uint8_t loadServed(size_t offset) {
    uint8_t value = offset == RxDataOffset    ? rxLoggerReadData(boardClockNs())
                    : offset == RxIndexOffset ? rxLoggerSelected()
                                              : own[offset];
    emuTraceAccess(false, static_cast<uint32_t>(offset), value);
    return value;
}

void storeServed(size_t offset, uint8_t value) {
    emuTraceAccess(true, static_cast<uint32_t>(offset), value);
    if (offset == RxDataOffset)
        rxLoggerWriteData(value, boardClockNs());
    else if (offset == RxIndexOffset)
        rxLoggerSelect(value, boardClockNs());
    else
        own[offset] = value;
}

bool createMemory() {
    std::string reason;
    own = sharedMemoryCreate(MemoryBytes, reason);
    if (!own) {
        accessLogFailure(reason);
        return false;
    }
    for (uint32_t offset = 0; offset < PatternBytes; offset += 4) {
        uint32_t word = PatternMark | offset;
        std::memcpy(own + offset, &word, 4);
    }
    return true;
}

// PCIACCESS_EMU_READOUT: how the logger orders a read-out, oldest-first (the default) or
// ring-order.
bool readReadOutOrder() {
    std::string value = librarySetting("PCIACCESS_EMU_READOUT");
    bool known = value.empty() || value == "oldest-first" || value == "ring-order";
    if (!known)
        accessLogFailure("unknown PCIACCESS_EMU_READOUT \"" + value +
                         "\" (oldest-first or ring-order)");
    rxLoggerReadOutInRingOrder(value == "ring-order");
    return known;
}

bool unmapView(void* address);
void closeBoard();

// The board PCIACCESS_EMU_BOARD names, as its last run left it: empty for a board at
// power-up (no setting, or no file yet); false when the file is not a board's.
//
// The file is read whole here and written whole at close, never mapped and changed in place:
// the board's lock keeps runs one at a time, and a run that ends without closing (a crash,
// kill -9) leaves the board as the last close left it, its clock and the generator's traffic
// going on from there. A file changed in place would carry a change cut short (a ring half
// emptied by a reset) into the next run.
bool readBoardFile(std::string& image) {
    boardFile = librarySetting("PCIACCESS_EMU_BOARD");
    if (boardFile.empty()) return true;
    std::string reason;
    switch (boardFileRead(boardFile, boardImageBytes(), image, reason)) {
        case BoardFileRead::Missing:
            return true;
        case BoardFileRead::Read:
            reason = boardImageFault(image);
            if (reason.empty()) return true;
            break;
        case BoardFileRead::Refused:
            break;
    }
    accessLogFailure("the board file " + boardFile + " is refused: " + reason);
    return false;
}

void writeBoardFile() {
    std::string reason;
    if (!boardFileWrite(boardFile, boardImageMake(config, own), reason))
        accessLogFailure("cannot keep the board in " + boardFile + ": " + reason);
}

bool openBoard(int32_t vendorId, int32_t deviceId, int32_t index) {
    std::string reason;
    if (!readFailure() || !readReadOutOrder()) return false;
    if (failure == Failure::Open) {
        accessLogFailure("failure injected by PCIACCESS_EMU_FAIL=open");
        return false;
    }
    if (vendorId != BoardVendorId || deviceId != BoardDeviceId || index != 0) {
        accessLogFailure("no board with vendor " + logHex(static_cast<uint32_t>(vendorId)) +
                         " and device " + logHex(static_cast<uint32_t>(deviceId)) + ", index " +
                         std::to_string(index) +
                         " (the emulated board is vendor 1172, device 5680, index 0)");
        return false;
    }
    std::string image;
    if (!readBoardFile(image)) return false;
    if (!image.empty()) boardImageResumeClock(image);
    if (!serialOpen(librarySetting("PCIACCESS_EMU_SERIAL"), reason)) {
        accessLogFailure(reason);
        return false;
    }
    if (!createMemory()) {
        closeBoard();
        return false;
    }
    std::memset(config, 0, sizeof config);
    std::memcpy(config, PowerUpConfig, sizeof PowerUpConfig);
    rxLoggerPowerUp(boardClockNs());
    if (!image.empty()) boardImageResume(image, config, own);
    return true;
}

void closeBoard() {
    if (mapped) unmapView(mapped);
    if (own && !boardFile.empty()) writeBoardFile();
    sharedMemoryRelease();
    own = nullptr;
    serialClose();
}

bool mapView(void** address) {
    if (failure == Failure::Map) {
        accessLogFailure("failure injected by PCIACCESS_EMU_FAIL=map");
        return false;
    }
    if (mapped) {
        accessLogFailure("the board memory is already mapped");
        return false;
    }
    std::string reason;
    uint8_t* view = sharedMemoryMapView(reason);
    if (!view) {
        accessLogFailure(reason);
        return false;
    }
    ServedPages pages{view, ServedBegin, ServedEnd, loadServed, storeServed};
    if (!faultServerStart(pages, reason)) {
        accessLogFailure(reason);
        sharedMemoryUnmapView(view);
        return false;
    }
    mapped = view;
    if (failure != Failure::MapNull) *address = mapped;
    return true;
}

bool unmapView(void* address) {
    if (!mapped || address != mapped) {
        accessLogFailure("the address is not the mapped board memory");
        return false;
    }
    faultServerStop();
    sharedMemoryUnmapView(mapped);
    mapped = nullptr;
    return true;
}

uint32_t memorySize() {
    return MemoryBytes;
}

bool accessMemory(uint32_t offset, int width, uint32_t& value, bool write) {
    auto bytes = static_cast<size_t>(width);
    if (offset + bytes <= ServedBegin || offset >= ServedEnd) {
        if (write)
            std::memcpy(own + offset, &value, bytes);
        else
            std::memcpy(&value, own + offset, bytes);
        return true;
    }
    if (width != 1) {
        accessLogFailure("the register pages 1B000-1CFFF take single-byte accesses only");
        return false;
    }
    if (write)
        storeServed(offset, static_cast<uint8_t>(value));
    else
        value = loadServed(offset);
    return true;
}

bool transferConfig(uint8_t* buffer, uint32_t length, uint32_t offset, bool write) {
    emuTraceConfig(write, offset, length);
    if (offset > ConfigBytes || length > ConfigBytes - offset) {
        accessLogFailure("configuration space has 256 bytes; cannot transfer " +
                         std::to_string(length) + " from offset " + std::to_string(offset));
        return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t& byte = config[offset + i];
        uint8_t mask = writableBits(offset + i);
        if (write)
            byte = static_cast<uint8_t>((byte & ~mask) | (buffer[i] & mask));
        else
            buffer[i] = byte;
    }
    return true;
}

const AccessBackend backend{openBoard,  closeBoard,   mapView,       unmapView,
                            memorySize, accessMemory, transferConfig};

}  // namespace

const AccessBackend& emulatorBackend() {
    return backend;
}
