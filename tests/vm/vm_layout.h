#pragma once
// What the host and the guest of the virtual-machine tests agree on. The guest has two PCI
// devices of QEMU's ivshmem-plain kind (vendor 1AF4h, device 1110h) standing in for the
// board; BAR 0 of each is 256 bytes of registers, BAR 2 a file on the host, so that the host
// prepares the bytes the guest reads and sees every byte the guest stores.
#include <cstdint>

namespace vm {

inline constexpr int32_t StandInVendorId = 0x1AF4;
inline constexpr int32_t StandInDeviceId = 0x1110;
inline constexpr char StandInBoardId[] = "1af4:1110";  // PCIACCESS_BOARD_ID
inline constexpr char StandInBar[] = "2";              // PCIACCESS_BAR
inline constexpr uint32_t BarBytes = 0x100000;         // BAR 2: the host file's size

// The guest's PCI addresses of the two stand-ins, in the order the host gives them.
inline constexpr const char* DeviceAddresses[] = {"0000:00:04.0", "0000:00:05.0"};
inline constexpr int DeviceCount = 2;

// The byte the host prepares at offset of the device's BAR 2 file before the guest boots;
// the two devices differ everywhere.
constexpr uint8_t preparedByte(int device, uint32_t offset) {
    uint32_t mixed = offset * 0x9Du ^ (offset >> 8) * 0x3Bu ^ (offset >> 16) * 0x61u;
    return static_cast<uint8_t>(mixed ^ (device == 0 ? 0x40u : 0xB5u));
}

// Where the guest's library checks store into the first device, 256 bytes each: through the
// mapped pointer, and through WriteB.
inline constexpr uint32_t PointerStores = 0x80000;
inline constexpr uint32_t WriteBStores = 0x81000;
inline constexpr uint32_t StoreCount = 256;
constexpr uint8_t pointerStoreValue(uint32_t i) {
    return static_cast<uint8_t>(i ^ 0xC3u);
}
constexpr uint8_t writeBStoreValue(uint32_t i) {
    return static_cast<uint8_t>(i * 7u + 1u);
}
// The last byte of the BAR, stored through the pointer.
inline constexpr uint8_t LastByteValue = 0x5A;
// Each device gets its own mark here from the open that chose it (by index or by address).
inline constexpr uint32_t DeviceMarkOffset = 0x82000;
inline constexpr uint8_t DeviceMarks[] = {0xA1, 0xB2};
// Stored in one open of the first device and read back in the next one.
inline constexpr uint32_t ReopenOffset = 0x83000;
inline constexpr uint8_t ReopenValue = 0x77;
// Whether the guest's library checks store at this offset of the first device; everywhere
// else it holds the prepared bytes until the tools run.
constexpr bool guestStoresAt(uint32_t offset) {
    return (offset >= PointerStores && offset < ReopenOffset + 1) || offset == BarBytes - 1;
}

}  // namespace vm
