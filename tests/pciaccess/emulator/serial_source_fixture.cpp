/*
 * Helpers that let the tests read the serial source as strings. The source is one per process:
 * open starts it, receive and receiveSoon drain it, and TearDown closes it for the next test.
 */
#include "tests/pciaccess/emulator/serial_source_fixture.h"

#include <chrono>
#include <thread>

#include "pciaccess/emulator/serial_source.h"

namespace {

// Ten bits a byte with start and stop bit: 10 / 115200 s is about 86.8 microseconds.
constexpr uint64_t NsPerByte = 86800;  // 115200 baud

}  // namespace

std::string receive(size_t max) {
    std::string bytes(max, '\0');
    // The time passed is always 0, and the string is then cut to the bytes that really came.
    size_t got = serialReceive(reinterpret_cast<uint8_t*>(bytes.data()), max, 0, NsPerByte);
    bytes.resize(got);
    return bytes;
}

std::string receiveSoon(size_t count) {
    std::string got;
    for (int i = 0; i < 200 && got.size() < count; ++i) {
        // Asks only for what is still missing, so later bytes stay in the source for the next
        // call.
        got += receive(count - got.size());
        if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
}

void SerialSourceTest::open(const std::string& source) {
    std::string reason;
    ASSERT_TRUE(serialOpen(source, reason)) << reason;
}

void SerialSourceTest::TearDown() {
    serialClose();
}
