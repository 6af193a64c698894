/*
 * Backs the served page with a small device model and a log of what reached it. A test touches
 * servedPage, the fault server calls modelLoad or modelStore, and expectOnly compares the log.
 * SetUp resets the model before it starts serving, so each test begins with counter at 30h and an
 * empty log.
 */
#include "tests/pciaccess/emulator/fault_server_fixture.h"

#include <cstring>
#include <string>

alignas(PageBytes) uint8_t servedPage[2 * PageBytes];
uint8_t plainBytes[PageBytes];
uint8_t counter = 0;
Access accesses[64];
int accessCount = 0;

namespace {

void record(bool store, size_t offset, uint8_t value) {
    // Accesses past the 64th are dropped and not counted, so accessCount stops at 64.
    if (accessCount < 64) accesses[accessCount++] = {store, offset, value};
}

uint8_t modelLoad(size_t offset) {
    uint8_t value = offset == CounterOffset ? counter++ : plainBytes[offset];
    record(false, offset, value);
    return value;
}

void modelStore(size_t offset, uint8_t value) {
    record(true, offset, value);
    // A store to the counter register is logged but leaves counter unchanged.
    if (offset != CounterOffset) plainBytes[offset] = value;
}

}  // namespace

void startServing() {
    std::string reason;
    ASSERT_TRUE(faultServerStart({servedPage, 0, PageBytes, modelLoad, modelStore}, reason))
        << reason;
}

void FaultServerTest::SetUp() {
    std::memset(plainBytes, 0, sizeof plainBytes);
    plainBytes[SignedOffset] = SignedValue;
    plainBytes[0x100] = 0x42;
    counter = 0x30;
    accessCount = 0;
    startServing();
}

void FaultServerTest::expectOnly(std::initializer_list<Access> expected) {
    ASSERT_EQ(accessCount, static_cast<int>(expected.size()));
    int i = 0;
    for (const Access& access : expected) {
        EXPECT_EQ(accesses[i].store, access.store) << "access " << i;
        EXPECT_EQ(accesses[i].offset, access.offset) << "access " << i;
        EXPECT_EQ(accesses[i].value, access.value) << "access " << i;
        ++i;
    }
}
