#pragma once
// A page served by the fault server to a small device model, for the fault server's tests and
// the tests of each platform's fault trap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "pciaccess/emulator/fault_server.h"

inline constexpr size_t PageBytes = 4096;
inline constexpr size_t CounterOffset = 0x10;  // a register whose every load gives the next value
inline constexpr size_t SignedOffset = 0x20;   // holds 9Ch, negative as a signed byte
inline constexpr uint8_t SignedValue = 0x9C;

// The served page lives in the test program itself, so RIP-relative instructions reach it;
// the page after it stays plain memory.
alignas(PageBytes) extern uint8_t servedPage[2 * PageBytes];

// The device model behind the page: plain bytes, a counter register and a record of accesses
// (fixed arrays: it runs inside the fault handler).
struct Access {
    bool store;
    size_t offset;
    uint8_t value;
};
extern uint8_t plainBytes[PageBytes];
extern uint8_t counter;
extern Access accesses[64];
extern int accessCount;

// Serves the page to the model (a test failure when it cannot).
void startServing();

class FaultServerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override { faultServerStop(); }
    // The model saw exactly these accesses, in this order.
    void expectOnly(std::initializer_list<Access> expected);
};
