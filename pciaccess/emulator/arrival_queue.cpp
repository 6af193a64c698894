#include "pciaccess/emulator/arrival_queue.h"

#include <atomic>

namespace {

constexpr uint64_t Capacity = 65536;  // a power of two: a position's slot is its low bits

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the handler may not wait on a lock");

// Positions count every byte ever pushed. The producer announces the positions it is about to
// overwrite in `reserved` before it writes them, and publishes them in `published` after; the
// consumer reads a slot and then `reserved`, so it can tell a value overwritten under it.
std::atomic<uint8_t> values[Capacity];
std::atomic<uint64_t> stamps[Capacity];
std::atomic<uint64_t> reserved{0};
std::atomic<uint64_t> published{0};
uint64_t taken = 0;  // the consumer's own position

bool overwritten(uint64_t position) {
    return reserved.load(std::memory_order_relaxed) > position + Capacity;
}

}  // namespace

void arrivalQueueReset() {
    reserved.store(0);
    published.store(0);
    taken = 0;
}

void arrivalQueuePush(const uint8_t* bytes, size_t count, uint64_t arrivedNs) {
    uint64_t start = published.load(std::memory_order_relaxed);
    reserved.store(start + count, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t i = 0; i < count; ++i) {
        values[(start + i) % Capacity].store(bytes[i], std::memory_order_relaxed);
        stamps[(start + i) % Capacity].store(arrivedNs, std::memory_order_relaxed);
    }
    published.store(start + count, std::memory_order_release);
}

uint64_t arrivalQueueWaiting(uint64_t byNs) {
    uint64_t head = published.load(std::memory_order_acquire);
    uint64_t end = head;
    // Bytes arrive in time order: only the newest can be later than byNs.
    while (end > taken && end + Capacity > head &&
           stamps[(end - 1) % Capacity].load(std::memory_order_relaxed) > byNs)
        --end;
    return end - taken;
}

void arrivalQueueSkip(uint64_t count) {
    taken += count;
}

void arrivalQueueTake(uint8_t* buffer, size_t max) {
    for (size_t i = 0; i < max; ++i)
        buffer[i] = values[(taken + i) % Capacity].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    for (size_t i = 0; i < max && overwritten(taken + i); ++i)
        buffer[i] = 0;
    taken += max;
}
