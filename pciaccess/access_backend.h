#pragma once
// What a back end of the access library provides. The entry points check their arguments and
// the board's state, then call these; a back end logs the reason of each of its own failures.
#include <cstdint>

struct AccessBackend {
    bool (*open)(int32_t vendorId, int32_t deviceId, int32_t index);
    void (*close)();  // releases everything, the mapping included
    // On success stores the base into *address (or, when a test asks for it, nothing at all).
    bool (*map)(void** address);
    bool (*unmap)(void* address);
    // Bytes of board memory that ReadB and the other single accesses may reach now (0: none).
    uint32_t (*memorySize)();
    // One access of width 1, 2 or 4 bytes at an offset already checked against memorySize.
    bool (*access)(uint32_t offset, int width, uint32_t& value, bool write);
    // A transfer of configuration space; offset and length are not negative.
    bool (*config)(uint8_t* buffer, uint32_t length, uint32_t offset, bool write);
};
