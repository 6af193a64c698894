#include "app/rxlogctl/follow_capture.h"

#include <algorithm>

namespace {

constexpr uint16_t CountBits = 0x7FFF;
constexpr uint16_t FullFlag = 0x8000;
constexpr int Orders = 2;  // oldest first, ring order
constexpr ReadOutOrder OrderOf[Orders] = {ReadOutOrder::OldestFirst, ReadOutOrder::RingOrder};
// Bytes held back while the orders disagree and the data has not told them apart; past this
// the default order, oldest first, stands.
constexpr size_t MostHeldBack = 8 * FollowRingBytes;

bool started = false;
uint16_t lastWord = 0;
std::string lastReadOut;
bool fits[Orders] = {};
std::string heldBack[Orders];

// The bytes a read-out holds, oldest first, newest last, as the order o reads them: all 8192
// once the ring has filled, else as many as were counted from the ring's first cell on.
std::string held(int o, uint16_t word, const std::string& readOut) {
    if (!(word & FullFlag)) return readOut.substr(0, word & CountBits);
    if (OrderOf[o] == ReadOutOrder::OldestFirst) return readOut;
    size_t next = (word & CountBits) % FollowRingBytes;
    return readOut.substr(next) + readOut.substr(0, next);
}

uint32_t advance(uint16_t word) {
    return static_cast<uint32_t>((word - lastWord) & CountBits);
}

// Whether the bytes the last read-out and this one both hold are equal under the order o,
// when d bytes arrived between them. A ring that had filled cannot be partly empty again.
bool pairFits(const std::string& before, const std::string& after, uint32_t d, uint16_t word) {
    if (d > FollowRingBytes) return true;  // nothing is held by both
    if ((lastWord & FullFlag) && !(word & FullFlag)) return false;
    if (after.size() < d) return false;
    size_t common = std::min(before.size(), after.size() - d);
    return before.compare(before.size() - common, common, after, after.size() - d - common,
                          common) == 0;
}

// The bytes the orders agree on go out; while they disagree, the rest waits for the data to
// tell them apart, or for the default order to stand.
std::string release() {
    int alive = fits[0] + fits[1];
    if (alive == 0) return {};
    if (alive == 1 || heldBack[0].size() > MostHeldBack) {
        fits[1] = fits[1] && !fits[0];
        return FollowFinish();
    }
    auto differ = std::mismatch(heldBack[0].begin(), heldBack[0].end(), heldBack[1].begin(),
                                heldBack[1].end());
    size_t same = static_cast<size_t>(differ.first - heldBack[0].begin());
    std::string agreed = heldBack[0].substr(0, same);
    heldBack[0].erase(0, same);
    heldBack[1].erase(0, same);
    return agreed;
}

}  // namespace

std::string ReadOutOrderName(ReadOutOrder order) {
    return order == ReadOutOrder::OldestFirst ? "oldest-first"
           : order == ReadOutOrder::RingOrder ? "ring-order"
                                              : "";
}

ReadOutOrder ReadOutOrderNamed(const std::string& name) {
    for (ReadOutOrder order : OrderOf)
        if (!name.empty() && name == ReadOutOrderName(order)) return order;
    return ReadOutOrder::Undecided;
}

void FollowStart(ReadOutOrder forced) {
    started = false;
    lastWord = 0;
    lastReadOut.clear();
    for (int o = 0; o < Orders; ++o) {
        fits[o] = forced == ReadOutOrder::Undecided || forced == OrderOf[o];
        heldBack[o].clear();
    }
}

FollowStep FollowReadOut(uint16_t countWord, const std::string& readOut) {
    FollowStep step;
    uint32_t d = started ? advance(countWord) : FollowRingBytes;
    for (int o = 0; o < Orders; ++o) {
        if (!fits[o]) continue;
        std::string after = held(o, countWord, readOut);
        if (started && !pairFits(held(o, lastWord, lastReadOut), after, d, countWord)) {
            fits[o] = false;
            continue;
        }
        heldBack[o] += after.substr(after.size() - std::min<size_t>(d, after.size()));
    }
    if (!fits[0] && !fits[1]) {
        // Bytes held back were never told apart, so none of them is trusted either.
        FollowFinish();
        step.stopped = true;
        return step;
    }
    if (started && d > FollowRingBytes) step.lost = d - FollowRingBytes;
    started = true;
    lastWord = countWord;
    lastReadOut = readOut;
    step.bytes = release();
    return step;
}

std::string FollowFinish() {
    int o = fits[0] ? 0 : 1;
    std::string bytes;
    if (fits[o]) bytes.swap(heldBack[o]);
    heldBack[0].clear();
    heldBack[1].clear();
    return bytes;
}

bool FollowHoldsBack() {
    return !heldBack[0].empty() || !heldBack[1].empty();
}

ReadOutOrder FollowOrder() {
    if (fits[0] == fits[1]) return ReadOutOrder::Undecided;
    return fits[0] ? ReadOutOrder::OldestFirst : ReadOutOrder::RingOrder;
}
