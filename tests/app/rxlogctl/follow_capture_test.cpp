#include "app/rxlogctl/follow_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint64_t Ring = FollowRingBytes;

// The serial line: numbered text lines, so no stretch of it repeats, or one repeated byte.
char lineByte(uint64_t k) {
    std::string line = "line " + std::to_string(k / 16 + 1000000) + "\r\n";
    line.resize(16, '.');
    return line[k % 16];
}
char repeatedByte(uint64_t) {
    return 'A';
}
using Line = char (*)(uint64_t);

// A logger that has received `total` bytes since its reset, read out in `order`: the counter
// word and the 8192 bytes. Cell i of the ring holds the last byte k with k mod 8192 = i.
std::string readOut(Line line, uint64_t total, ReadOutOrder order) {
    std::string cells(Ring, '\0');
    for (uint64_t k = total > Ring ? total - Ring : 0; k < total; ++k)
        cells[k % Ring] = line(k);
    if (order == ReadOutOrder::RingOrder || total < Ring) return cells;
    size_t oldest = total % Ring;
    return cells.substr(oldest) + cells.substr(0, oldest);
}

uint16_t countWord(uint64_t total) {
    return static_cast<uint16_t>((total & 0x7FFF) | (total >= Ring ? 0x8000 : 0));
}

struct CaptureCase {
    const char* name;
    ReadOutOrder board;   // how the board reads out
    ReadOutOrder forced;  // the order the capture is told, Undecided to find it
    Line line;
    std::vector<uint64_t> at;  // the logger's total count at each read-out
    ReadOutOrder decided;      // after the last read-out
};

void PrintTo(const CaptureCase& c, std::ostream* out) {
    *out << c.name;
}

class FollowCaptureTest : public ::testing::TestWithParam<CaptureCase> {};

// What the capture writes is the line's stream itself: the held bytes of the first read-out,
// then every byte still in the ring at the next; the gaps between are exactly the loss.
TEST_P(FollowCaptureTest, WritesTheStreamInOrderAndCountsTheLoss) {
    const CaptureCase& c = GetParam();
    FollowStart(c.forced);
    std::string written;
    std::string expected;
    uint64_t lost = 0;
    uint64_t expectedLost = 0;
    uint64_t before = 0;
    for (size_t i = 0; i < c.at.size(); ++i) {
        uint64_t total = c.at[i];
        FollowStep step = FollowReadOut(countWord(total), readOut(c.line, total, c.board));
        ASSERT_FALSE(step.stopped) << "read-out " << i;
        written += step.bytes;
        lost += step.lost;
        uint64_t from = total > Ring ? std::max(before, total - Ring) : before;
        if (i == 0) from = total > Ring ? total - Ring : 0;
        if (i > 0 && from > before) expectedLost += from - before;
        for (uint64_t k = from; k < total; ++k)
            expected += c.line(k);
        before = total;
    }
    EXPECT_EQ(FollowOrder(), c.decided);
    written += FollowFinish();
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected)
        << "first difference at byte "
        << std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first -
               written.begin();
    EXPECT_EQ(lost, expectedLost);
}

constexpr auto Oldest = ReadOutOrder::OldestFirst;
constexpr auto RingOrder = ReadOutOrder::RingOrder;
constexpr auto Undecided = ReadOutOrder::Undecided;

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowCaptureTest,
    ::testing::Values(
        // Before the ring fills the orders read the same: nothing tells them apart.
        CaptureCase{"beforeWrap", Oldest, Undecided, lineByte, {100, 5000, 8191}, Undecided},
        CaptureCase{"nothingYet", RingOrder, Undecided, lineByte, {0, 0, 300}, Undecided},
        CaptureCase{"acrossTheWrapOldest", Oldest, Undecided, lineByte, {6000, 9000, 9100}, Oldest},
        CaptureCase{
            "acrossTheWrapRing", RingOrder, Undecided, lineByte, {6000, 9000, 9100}, RingOrder},
        // The first read-out after the ring filled is held back until the next tells.
        CaptureCase{"firstAfterWrapOldest", Oldest, Undecided, lineByte, {10000, 12000}, Oldest},
        CaptureCase{
            "firstAfterWrapRing", RingOrder, Undecided, lineByte, {10000, 12000}, RingOrder},
        CaptureCase{
            "nothingArrived", RingOrder, Undecided, lineByte, {9000, 9000, 9500}, RingOrder},
        // A whole ring between two read-outs: nothing lost, nothing held by both.
        CaptureCase{
            "wholeRingBetween", RingOrder, Undecided, lineByte, {9000, 17192, 17300}, RingOrder},
        CaptureCase{"lossOldest", Oldest, Undecided, lineByte, {9000, 20000, 20100}, Oldest},
        CaptureCase{
            "lossRing", RingOrder, Undecided, lineByte, {9000, 20000, 20100, 25000}, RingOrder},
        // The count is 15 bits wide: it goes on from 32767 to 0.
        CaptureCase{
            "counterWraps", RingOrder, Undecided, lineByte, {32000, 33000, 40000}, RingOrder},
        // One repeated byte cannot tell; both orders give the same bytes anyway.
        CaptureCase{
            "repeatedByte", RingOrder, Undecided, repeatedByte, {9000, 10000, 12000}, Undecided},
        // A known order needs no pair without loss to tell it.
        CaptureCase{"forcedRing", RingOrder, RingOrder, lineByte, {9000, 20000, 31000}, RingOrder},
        CaptureCase{"forcedOldest", Oldest, Oldest, lineByte, {12000}, Oldest}),
    [](const auto& param) { return std::string(param.param.name); });

// The board reads out in an order the capture was told it does not have, or in neither
// order: the capture stops at the first read-out that does not fit, having written what the
// read-outs before it brought, and nothing of that read-out.
TEST(FollowCaptureStopTest, StopsAtTheFirstReadOutThatFitsNeitherOrder) {
    struct {
        ReadOutOrder forced;
        ReadOutOrder board;
        std::vector<uint64_t> good;
        uint64_t bad;
        bool scrambled;
    } cases[] = {{Oldest, RingOrder, {5000}, 9000, false},
                 {RingOrder, Oldest, {5000}, 9000, false},
                 {Undecided, Oldest, {5000, 9000}, 10000, true},
                 {Undecided, RingOrder, {5000, 9000}, 9010, true}};
    for (const auto& c : cases) {
        FollowStart(c.forced);
        std::string written;
        for (uint64_t total : c.good)
            written += FollowReadOut(countWord(total), readOut(lineByte, total, c.board)).bytes;
        std::string bad = readOut(lineByte, c.bad, c.board);
        if (c.scrambled) std::swap(bad[100], bad[200]);
        FollowStep step = FollowReadOut(countWord(c.bad), bad);
        EXPECT_TRUE(step.stopped);
        EXPECT_EQ(step.bytes, "");
        written += FollowFinish();
        std::string expected;
        for (uint64_t k = 0; k < c.good.back(); ++k)
            expected += lineByte(k);
        EXPECT_TRUE(written == expected) << written.size();
        EXPECT_TRUE(
            FollowReadOut(countWord(c.bad + 1), readOut(lineByte, c.bad + 1, c.board)).stopped);
    }
}

}  // namespace
