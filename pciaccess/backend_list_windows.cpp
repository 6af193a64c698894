/*
 * Offers the emulator alone, through a span over an array of static lifetime.
 */
#include "pciaccess/backend_list.h"
#include "pciaccess/emulator/emulator_backend.h"

namespace {

constexpr NamedBackend Backends[] = {{"emulator", emulatorBackend}};

}  // namespace

std::span<const NamedBackend> availableBackends() {
    return Backends;
}
