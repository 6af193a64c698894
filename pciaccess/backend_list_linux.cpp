/*
 * Lists sysfs ahead of the emulator; the returned span views a static array, so it stays valid.
 */
#include "pciaccess/backend_list.h"
#include "pciaccess/emulator/emulator_backend.h"
#include "pciaccess/sysfs/sysfs_backend.h"

namespace {

constexpr NamedBackend Backends[] = {{"sysfs", sysfsBackend}, {"emulator", emulatorBackend}};

}  // namespace

std::span<const NamedBackend> availableBackends() {
    return Backends;
}
