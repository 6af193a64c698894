// The entry points: argument checks, the choice of back end and the trace of calls.
#include "pciaccess/pci_access.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "pciaccess/access_backend.h"
#include "pciaccess/access_log.h"
#include "pciaccess/backend_list.h"
#include "pciaccess/emulator_trace.h"
#include "pciaccess/platform/host_system.h"

namespace {

constexpr int32_t Failed = -1;
constexpr int32_t ConfigRead = -1;
constexpr int32_t ConfigWrite = 0;

const AccessBackend* backend = nullptr;  // the back end of the open board, if any

// The trace is opened by whichever entry point the program calls first, so it shows every
// call, those made before the board is opened (a Close without InitPCIAccess) included, and
// anew by every InitPCIAccess, which takes the setting as it is then. Why the trace could not
// be opened is kept for InitPCIAccess, which opens no board without the trace asked for.
bool traceStarted = false;
std::string traceProblem;

void startTrace() {
    if (traceStarted) return;
    traceStarted = true;
    traceProblem.clear();
    std::string reason;
    if (!emuTraceOpen(librarySetting("PCIACCESS_EMU_TRACE"), reason)) traceProblem = reason;
}

void endTrace() {
    emuTraceClose();
    traceStarted = false;
}

int32_t result(bool ok) {
    return ok ? 0 : Failed;
}

// Runs one entry point: failures it logs carry its name, and the emulator's trace gets a line.
template <typename Work>
int32_t serve(const char* entryPoint, std::initializer_list<TraceArg> args, Work work) {
    accessLogContext(entryPoint);
    startTrace();
    int32_t value = work();
    emuTraceCall(entryPoint, args, value);
    return value;
}

const AccessBackend* chooseBackend() {
    std::string name = librarySetting("PCIACCESS_BACKEND");
    std::string known;
    for (const NamedBackend& offered : availableBackends()) {
        if (name.empty() || name == offered.name) return &offered.backend();
        known += (known.empty() ? "" : " or ") + std::string(offered.name);
    }
    accessLogFailure("unknown PCIACCESS_BACKEND \"" + name + "\" (" + known + ")");
    return nullptr;
}

bool boardIsOpen() {
    if (backend) return true;
    accessLogFailure("no board is open (InitPCIAccess has not succeeded)");
    return false;
}

// Whether count accesses of width bytes from offset lie inside the board memory.
bool memoryReachable(int32_t offset, uint64_t count, int width, int32_t selector) {
    if (!boardIsOpen()) return false;
    if (selector != 0) {
        accessLogFailure("selector " + std::to_string(selector) +
                         " is not served; 0 selects the board memory");
        return false;
    }
    uint64_t size = backend->memorySize();
    if (size == 0) {
        accessLogFailure("the board memory is not mapped (Mmap first)");
        return false;
    }
    if (offset < 0 || offset % width != 0 || offset + count * width > size) {
        accessLogFailure("offset " + std::to_string(offset) + " for " + std::to_string(count) +
                         " access(es) of " + std::to_string(width) +
                         " byte(s) is outside the board memory of " + std::to_string(size) +
                         " bytes or not aligned");
        return false;
    }
    return true;
}

int32_t readAt(int32_t offset, int32_t selector, int width) {
    uint32_t value = 0;
    if (!memoryReachable(offset, 1, width, selector)) return Failed;
    if (!backend->access(static_cast<uint32_t>(offset), width, value, false)) return Failed;
    return static_cast<int32_t>(value);
}

int32_t writeAt(int32_t value, int32_t offset, int32_t selector, int width) {
    if (!memoryReachable(offset, 1, width, selector)) return Failed;
    uint32_t bits = static_cast<uint32_t>(value) & (width == 4 ? ~0u : (1u << (8 * width)) - 1);
    return result(backend->access(static_cast<uint32_t>(offset), width, bits, true));
}

// Moves count 32-bit words, one access each, from the board memory into `into` or from `from`
// into the board memory (exactly one of them is given).
int32_t transferWords(uint8_t* into, const uint8_t* from, uint32_t count, int32_t offset,
                      int32_t selector) {
    if (!into && !from) {
        accessLogFailure("no buffer");
        return Failed;
    }
    if (!memoryReachable(offset, count, 4, selector)) return Failed;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (from) std::memcpy(&value, from + 4 * i, 4);
        if (!backend->access(static_cast<uint32_t>(offset) + 4 * i, 4, value, from != nullptr))
            return Failed;
        if (into) std::memcpy(into + 4 * i, &value, 4);
    }
    return 0;
}

// One identifier of PCIACCESS_BOARD_ID: one to four hexadecimal digits, nothing else.
bool parseIdentifier(std::string_view text, int32_t& identifier) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 4 || error != std::errc() || end != text.data() + text.size())
        return false;
    identifier = static_cast<int32_t>(value);
    return true;
}

// PCIACCESS_BOARD_ID=vvvv:dddd names the identifiers that stand for the board: a stand-in
// device or a board variant is opened in its place. Unset, the caller's identifiers hold.
bool boardIdentifiers(int32_t& vendorId, int32_t& deviceId) {
    std::string text = librarySetting("PCIACCESS_BOARD_ID");
    if (text.empty()) return true;
    std::string_view setting(text);
    size_t colon = setting.find(':');
    int32_t vendor = 0, device = 0;
    if (colon == std::string_view::npos || !parseIdentifier(setting.substr(0, colon), vendor) ||
        !parseIdentifier(setting.substr(colon + 1), device)) {
        accessLogFailure("PCIACCESS_BOARD_ID \"" + std::string(setting) +
                         "\" is not vendor:device in hexadecimal (1af4:1110, say)");
        return false;
    }
    vendorId = vendor;
    deviceId = device;
    return true;
}

int32_t openBoard(int32_t vendorId, int32_t deviceId, int32_t index) {
    if (backend) {
        accessLogFailure("a board is already open (Close first)");
        return Failed;
    }
    const AccessBackend* chosen = chooseBackend();
    if (!chosen || !boardIdentifiers(vendorId, deviceId)) return Failed;
    // The calls are traced whatever the back end; the emulator adds its register accesses.
    if (!traceProblem.empty()) {
        accessLogFailure(traceProblem);
        return Failed;
    }
    if (!chosen->open(vendorId, deviceId, index)) return Failed;
    backend = chosen;
    return 0;
}

// Closing with no board open (after a failed open, say) has nothing to release.
int32_t closeBoard() {
    if (backend) backend->close();
    backend = nullptr;
    return 0;
}

int32_t transferConfig(void* buffer, int32_t length, int32_t offset, int32_t direction) {
    if (!boardIsOpen()) return Failed;
    if (!buffer || length < 0 || offset < 0 ||
        (direction != ConfigRead && direction != ConfigWrite)) {
        accessLogFailure("invalid transfer: length " + std::to_string(length) + ", offset " +
                         std::to_string(offset) + ", direction " + std::to_string(direction) +
                         " (-1 reads, 0 writes)");
        return Failed;
    }
    return result(backend->config(static_cast<uint8_t*>(buffer), static_cast<uint32_t>(length),
                                  static_cast<uint32_t>(offset), direction == ConfigWrite));
}

int32_t mapMemory(void** address) {
    if (!boardIsOpen()) return Failed;
    if (!address) {
        accessLogFailure("no place to store the address");
        return Failed;
    }
    return result(backend->map(address));
}

int32_t unmapMemory(void* address) {
    return result(boardIsOpen() && backend->unmap(address));
}

int32_t noDmaMemory() {
    accessLogFailure("DMA memory needs a kernel driver for the board; this library has none");
    return Failed;
}

}  // namespace

extern "C" {

int32_t PCIACCESS_CALL InitPCIAccess(int32_t vendorId, int32_t deviceId, int32_t index) {
    traceStarted = false;
    return serve("InitPCIAccess", {vendorId, deviceId, index},
                 [&] { return openBoard(vendorId, deviceId, index); });
}

int32_t PCIACCESS_CALL Close(void) {
    int32_t value = serve("Close", {}, [] { return closeBoard(); });
    endTrace();
    return value;
}

int32_t PCIACCESS_CALL ReadDW(int32_t offset, int32_t selector) {
    return serve("ReadDW", {offset, selector}, [&] { return readAt(offset, selector, 4); });
}

int32_t PCIACCESS_CALL WriteDW(int32_t value, int32_t offset, int32_t selector) {
    return serve("WriteDW", {value, offset, selector},
                 [&] { return writeAt(value, offset, selector, 4); });
}

int32_t PCIACCESS_CALL ReadW(int32_t offset, int32_t selector) {
    return serve("ReadW", {offset, selector}, [&] { return readAt(offset, selector, 2); });
}

int32_t PCIACCESS_CALL WriteW(int32_t value, int32_t offset, int32_t selector) {
    return serve("WriteW", {value, offset, selector},
                 [&] { return writeAt(value, offset, selector, 2); });
}

int32_t PCIACCESS_CALL ReadB(int32_t offset, int32_t selector) {
    return serve("ReadB", {offset, selector}, [&] { return readAt(offset, selector, 1); });
}

int32_t PCIACCESS_CALL WriteB(int32_t value, int32_t offset, int32_t selector) {
    return serve("WriteB", {value, offset, selector},
                 [&] { return writeAt(value, offset, selector, 1); });
}

int32_t PCIACCESS_CALL ReadDWBuffer(void* buffer, uint32_t count, int32_t offset,
                                    int32_t selector) {
    return serve("ReadDWBuffer", {buffer, count, offset, selector}, [&] {
        return transferWords(static_cast<uint8_t*>(buffer), nullptr, count, offset, selector);
    });
}

int32_t PCIACCESS_CALL WriteDWBuffer(const void* buffer, uint32_t count, int32_t offset,
                                     int32_t selector) {
    return serve("WriteDWBuffer", {buffer, count, offset, selector}, [&] {
        auto* from = static_cast<const uint8_t*>(buffer);
        return transferWords(nullptr, from, count, offset, selector);
    });
}

int32_t PCIACCESS_CALL AllocateMemory(void** address, uint32_t size) {
    return serve("AllocateMemory", {address, size}, [] { return noDmaMemory(); });
}

int32_t PCIACCESS_CALL ReleaseMemory(void* address) {
    return serve("ReleaseMemory", {address}, [] { return noDmaMemory(); });
}

int32_t PCIACCESS_CALL ReadWriteConfigSpace(void* buffer, int32_t length, int32_t offset,
                                            int32_t direction) {
    return serve("ReadWriteConfigSpace", {buffer, length, offset, direction},
                 [&] { return transferConfig(buffer, length, offset, direction); });
}

int32_t PCIACCESS_CALL Mmap(void** address, int32_t reserved1, int32_t reserved2) {
    return serve("Mmap", {address, reserved1, reserved2}, [&] { return mapMemory(address); });
}

int32_t PCIACCESS_CALL MUnmap(void* address) {
    return serve("MUnmap", {address}, [&] { return unmapMemory(address); });
}

// Not served: it asks nothing of the board, so it neither replaces the reason it reports nor
// shows in the trace of the board's calls.
int32_t PCIACCESS_CALL LastFailureReason(char* text, int32_t size) {
    const std::string& reason = accessLastReason();
    if (text && size > 0) {
        size_t copied = std::min(reason.size(), static_cast<size_t>(size) - 1);
        std::memcpy(text, reason.data(), copied);
        text[copied] = '\0';
    }
    return static_cast<int32_t>(reason.size());
}

}  // extern "C"
