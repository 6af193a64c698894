// The board emulator where it cannot run: it serves its register window by decoding the
// x86-64 instruction that faulted, so a build for another processor has no emulator, and
// PCIACCESS_BACKEND=emulator opens no board and says why in the log.
#include "pciaccess/access_log.h"
#include "pciaccess/emulator/emulator_backend.h"

namespace {

bool openBoard(int32_t, int32_t, int32_t) {
    accessLogFailure(
        "the board emulator runs on x86-64 only (it decodes the instructions that reach its "
        "registers); this build has the sysfs back end alone");
    return false;
}

}  // namespace

// Only open is ever called: the other operations need a board that opened.
const AccessBackend& emulatorBackend() {
    static const AccessBackend absent{openBoard, nullptr, nullptr, nullptr,
                                      nullptr,   nullptr, nullptr};
    return absent;
}
