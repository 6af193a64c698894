/*
 * Checks byte accesses to an emulated page at two depths. The first tests run real x86
 * instructions on servedPage: the access faults, the fault server hands it to the fixture's model,
 * and the test compares the result and the model's log. The single-stepped group does the same for
 * instructions that combine the access with arithmetic or flags. The decoder tests need no served
 * page: they fill a RegisterFile by hand, point it at code bytes in ordinary memory and check what
 * decodeByteAccess and completeLoad make of them.
 */
#include "pciaccess/emulator/fault_server.h"

#include <gtest/gtest.h>

#include <vector>

#include "pciaccess/emulator/instruction_decoder.h"
#include "tests/pciaccess/emulator/compiled_accesses.h"
#include "tests/pciaccess/emulator/fault_server_fixture.h"
#include "tests/pciaccess/emulator/served_instructions.h"
#include "tests/under_valgrind.h"

namespace {

// ---- Loads and stores as the processor's code writes them (served_instructions.h) ----------
class FaultServerLoadTest : public FaultServerTest,
                            public ::testing::WithParamInterface<LoadCase> {};

TEST_P(FaultServerLoadTest, LoadIsServedByTheModelIntoTheRightRegister) {
    EXPECT_EQ(GetParam().run(servedPage), GetParam().expected);
    // The expected log value comes from plainBytes, so a load case must use a plain offset. At
    // CounterOffset that byte stays 0 while the model answers 30h.
    expectOnly({{false, GetParam().offset, plainBytes[GetParam().offset]}});
}

INSTANTIATE_TEST_SUITE_P(Encodings, FaultServerLoadTest, ::testing::ValuesIn(servedLoads()));

class FaultServerStoreTest : public FaultServerTest,
                             public ::testing::WithParamInterface<StoreCase> {};

TEST_P(FaultServerStoreTest, StoreReachesTheModelOnce) {
    GetParam().run(servedPage);
    expectOnly({{true, GetParam().offset, GetParam().value}});
}

INSTANTIATE_TEST_SUITE_P(Encodings, FaultServerStoreTest, ::testing::ValuesIn(servedStores()));

// ---- What the compiler emits -----------------------------------------------------------------
struct CompiledAccesses {
    const char* level;
    // The pointer types are taken from compiled_o0, so compiled_o2 must declare the same
    // signatures or the table below does not compile.
    decltype(&compiled_o0::loadByte) loadByte;
    decltype(&compiled_o0::loadSigned) loadSigned;
    decltype(&compiled_o0::loadIndexed) loadIndexed;
    decltype(&compiled_o0::storeByte) storeByte;
    decltype(&compiled_o0::storeIndexed) storeIndexed;
    decltype(&compiled_o0::storeConstant) storeConstant;
    decltype(&compiled_o0::selectAndRead) selectAndRead;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of CompiledAccesses.
void PrintTo(const CompiledAccesses& compiled, std::ostream* out) {
    *out << compiled.level;
}

// A macro because a namespace cannot be passed as a function or template argument. The
// initializers are positional and must keep the order of the fields in CompiledAccesses.
#define COMPILED_ACCESSES(space, level)                                                  \
    CompiledAccesses {                                                                   \
        level, space::loadByte, space::loadSigned, space::loadIndexed, space::storeByte, \
            space::storeIndexed, space::storeConstant, space::selectAndRead              \
    }

class CompiledAccessTest : public FaultServerTest,
                           public ::testing::WithParamInterface<CompiledAccesses> {};

TEST_P(CompiledAccessTest, VolatileByteAccessesAreServed) {
    const CompiledAccesses& compiled = GetParam();
    volatile uint8_t* page = servedPage;
    EXPECT_EQ(compiled.loadByte(page + SignedOffset), SignedValue);
    // The same byte read as signed: 9Ch is 156, and 156 - 256 = -100.
    EXPECT_EQ(compiled.loadSigned(reinterpret_cast<volatile int8_t*>(page + SignedOffset)), -100);
    EXPECT_EQ(compiled.loadIndexed(page, 0x100), 0x42);
    compiled.storeByte(page + 0x50, 0x11);
    compiled.storeIndexed(page, 0x51, 0x22);
    compiled.storeConstant(page + 0x52);
    // The store of 3Bh to 0x53 has to come before the counter load. Both are volatile accesses,
    // and the log below fails if they are swapped.
    EXPECT_EQ(compiled.selectAndRead(page + CounterOffset, page + 0x53, 0x3B), 0x30);
    // Both loads at SignedOffset are logged as the raw byte 9Ch, since sign extension happens in
    // the register and not in the model. A5h is the value storeConstant has to write by itself.
    expectOnly({{false, SignedOffset, SignedValue},
                {false, SignedOffset, SignedValue},
                {false, 0x100, 0x42},
                {true, 0x50, 0x11},
                {true, 0x51, 0x22},
                {true, 0x52, 0xA5},
                {true, 0x53, 0x3B},
                {false, CounterOffset, 0x30}});
}

INSTANTIATE_TEST_SUITE_P(Levels, CompiledAccessTest,
                         ::testing::Values(COMPILED_ACCESSES(compiled_o0, "O0"),
                                           COMPILED_ACCESSES(compiled_o2, "O2")));

TEST_F(FaultServerTest, NeighboursInThePageBehaveAsPlainMemory) {
    // Without volatile the compiler could answer the read below from the value just stored, and
    // the load would never reach the model.
    volatile uint8_t* page = servedPage;
    // The first byte, the one right after the counter register and the last one. The stored values
    // are 1, 12h and, for offset 4095, 4096 cut to 0 by the cast.
    for (size_t offset : {size_t{0}, size_t{0x11}, PageBytes - 1}) {
        page[offset] = static_cast<uint8_t>(offset + 1);
        EXPECT_EQ(page[offset], static_cast<uint8_t>(offset + 1));
    }
    servedPage[PageBytes] = 7;  // the next page is not served at all
    // Three offsets with one store and one load each make 6; the store to the next page adds
    // nothing.
    EXPECT_EQ(accessCount, 6);
}

// ---- Instructions that are single-stepped ------------------------------------------------
// Valgrind drops the trap flag, so these cannot be served under it.
class SteppedFaultServerTest : public FaultServerTest {
  protected:
    void SetUp() override {
        // The skip returns before the base SetUp, so nothing is served. GoogleTest still runs
        // TearDown, so faultServerStop is then called without a start in this test.
        if (underValgrind()) GTEST_SKIP() << "no single-stepping under Valgrind";
        FaultServerTest::SetUp();
    }
};

TEST_F(SteppedFaultServerTest, ReadModifyWriteRunsTheReadSideEffectOnce) {
    // One instruction with two accesses: it loads 30h, and 30h | 40h = 70h goes back. The load
    // moves counter to 31h and the model ignores the stored value, so a second load would show up
    // as 32h.
    asm volatile("orb $0x40, 0x10(%0)" : : "D"(servedPage) : "memory");
    expectOnly({{false, CounterOffset, 0x30}, {true, CounterOffset, 0x70}});
    EXPECT_EQ(counter, 0x31);
}

TEST_F(SteppedFaultServerTest, SteppedAddToPlainByteStoresTheSum) {
    plainBytes[0x60] = 5;
    // The b modifier names the low byte of the operand, cl, as addb needs. The model must get 5 +
    // 3 = 8, so the sum has to be computed from the model's byte.
    asm volatile("addb %b1, 0x60(%0)" : : "D"(servedPage), "c"(int32_t{3}) : "memory");
    expectOnly({{false, 0x60, 5}, {true, 0x60, 8}});
}

TEST_F(SteppedFaultServerTest, SteppedTestReadsOnceAndSetsTheFlags) {
    // Neither 0 nor 1, the two values setz can write.
    uint8_t zero = 9;
    asm volatile("testb $0x01, 0x10(%1)\n setz %0" : "=r"(zero) : "D"(servedPage) : "memory", "cc");
    EXPECT_EQ(zero, 1) << "30h has bit 0 clear";
    // The first load moved the counter on, so this one reads 31h and the comparison is equal. A
    // repeated load in either instruction would break the equality or the log.
    asm volatile("cmpb $0x31, 0x10(%1)\n setz %0" : "=r"(zero) : "D"(servedPage) : "memory", "cc");
    EXPECT_EQ(zero, 1);
    expectOnly({{false, CounterOffset, 0x30}, {false, CounterOffset, 0x31}});
}

TEST_F(SteppedFaultServerTest, SteppedSetccStoresWithoutReading) {
    // Comparing 0 with 1 clears the zero flag, so setnz stores 1. The flags set before the fault
    // must therefore survive until the instruction is stepped.
    asm volatile("xor %%eax, %%eax\n cmp $1, %%eax\n setnz 0x10(%0)"
                 :
                 : "D"(servedPage)
                 : "eax", "memory", "cc");
    expectOnly({{true, CounterOffset, 1}});
    // A load of the old byte would have moved the counter to 31h.
    EXPECT_EQ(counter, 0x30);
}

// ---- The decoder on its own, in 64-bit and in 32-bit code ---------------------------------
// Where the address of an access starts from: the base register rdi (edi), the end of the
// instruction (64-bit code, RIP-relative), or nothing (an absolute address in 32-bit code).
enum class From { Rdi, Rip, Nothing };

// One instruction and what the decoder must say of it. When decoded is false, only the refusal is
// checked and the fields after it are unused.
struct DecodeCase {
    const char* name;
    CodeMode mode;
    std::vector<uint8_t> code;
    bool decoded;
    // Counts prefixes and immediate bytes too, because RIP-relative addresses start from the end
    // of the whole instruction.
    uint8_t length;
    int64_t displacement;  // the address is `from` plus this, see expectedAddress
    bool store;
    From from;
};

void PrintTo(const DecodeCase& decode, std::ostream* out) {
    *out << decode.name;
}

constexpr CodeMode Bits64 = CodeMode::Bits64;
constexpr CodeMode Bits32 = CodeMode::Bits32;

// clang-format off
const DecodeCase DecodeCases[] = {
    {"movzx eax,[rdi]", Bits64, {0x0F, 0xB6, 0x07}, true, 3, 0, false, From::Rdi},
    {"ds: movzx eax,[rdi+8]", Bits64, {0x3E, 0x0F, 0xB6, 0x47, 0x08}, true, 5, 8, false, From::Rdi},
    {"movsx rax,[rdi-1]", Bits64, {0x48, 0x0F, 0xBE, 0x47, 0xFF}, true, 5, -1, false, From::Rdi},
    {"mov [rdi+100h],imm8", Bits64, {0xC6, 0x87, 0x00, 0x01, 0x00, 0x00, 0x7E}, true, 7, 0x100, true, From::Rdi},
    {"mov [rip+10h],imm8", Bits64, {0xC6, 0x05, 0x10, 0x00, 0x00, 0x00, 0x7E}, true, 7, 0x10, true, From::Rip},
    {"mov [rip-4],r8b", Bits64, {0x44, 0x88, 0x05, 0xFC, 0xFF, 0xFF, 0xFF}, true, 7, -4, true, From::Rip},
    {"mov [rdi-6000h],al (64-bit arithmetic)", Bits64, {0x88, 0x87, 0x00, 0xA0, 0xFF, 0xFF}, true, 6, -0x6000, true, From::Rdi},
    {"fs: movzx (segment base)", Bits64, {0x64, 0x0F, 0xB6, 0x07}, false, 0, 0, false, From::Rdi},
    {"addr32 movzx", Bits64, {0x67, 0x0F, 0xB6, 0x07}, false, 0, 0, false, From::Rdi},
    {"movzx eax,al (no memory)", Bits64, {0x0F, 0xB6, 0xC0}, false, 0, 0, false, From::Rdi},
    {"movzx eax,word [rdi]", Bits64, {0x0F, 0xB7, 0x07}, false, 0, 0, false, From::Rdi},
    {"C6 /1 (not a mov)", Bits64, {0xC6, 0x0F, 0x01}, false, 0, 0, false, From::Rdi},
    {"or [rdi],imm8", Bits64, {0x80, 0x0F, 0x10}, false, 0, 0, false, From::Rdi},
    {"32: movzx eax,[edi]", Bits32, {0x0F, 0xB6, 0x07}, true, 3, 0, false, From::Rdi},
    {"32: ds: movsx eax,[edi-8]", Bits32, {0x3E, 0x0F, 0xBE, 0x47, 0xF8}, true, 5, -8, false, From::Rdi},
    {"32: mov ah,[edi+100h]", Bits32, {0x8A, 0xA7, 0x00, 0x01, 0x00, 0x00}, true, 6, 0x100, false, From::Rdi},
    {"32: mov [edi+ecx*1],bl (SIB, ecx 0)", Bits32, {0x88, 0x1C, 0x0F}, true, 3, 0, true, From::Rdi},
    {"32: movzx eax,[12345678h] (absolute, not RIP)", Bits32, {0x0F, 0xB6, 0x05, 0x78, 0x56, 0x34, 0x12}, true, 7, 0x12345678, false, From::Nothing},
    {"32: mov [12345678h],imm8", Bits32, {0xC6, 0x05, 0x78, 0x56, 0x34, 0x12, 0x7E}, true, 7, 0x12345678, true, From::Nothing},
    {"32: mov [edi-6000h],al (wraps at 4 GB)", Bits32, {0x88, 0x87, 0x00, 0xA0, 0xFF, 0xFF}, true, 6, -0x6000, true, From::Rdi},
    {"32: 48h is dec eax, not REX.W", Bits32, {0x48, 0x0F, 0xBE, 0x47, 0xFF}, false, 0, 0, false, From::Rdi},
    {"32: 40h is inc eax, not a bare REX", Bits32, {0x40, 0x88, 0x37}, false, 0, 0, false, From::Rdi},
    {"32: fs: movzx (the thread block's base)", Bits32, {0x64, 0x0F, 0xB6, 0x07}, false, 0, 0, false, From::Rdi},
    {"32: addr16 movzx", Bits32, {0x67, 0x0F, 0xB6, 0x07}, false, 0, 0, false, From::Rdi},
};
// clang-format on

class DecoderTest : public ::testing::TestWithParam<DecodeCase> {};

// An address is a place in this process: 32-bit code computes it modulo 2^32, and a 32-bit
// program's addresses are 32 bits wide whatever mode it decodes (it runs 32-bit code only).
uintptr_t expectedAddress(const DecodeCase& example, uint64_t from) {
    // Unsigned arithmetic lets a negative displacement wrap. From 5000h, -6000h gives
    // FFFFFFFFFFFFF000h in 64-bit code, and the mask below makes it FFFFF000h in 32-bit code.
    uint64_t address = from + static_cast<uint64_t>(example.displacement);
    if (example.mode == Bits32) address &= 0xFFFFFFFF;
    return static_cast<uintptr_t>(address);
}

// Indexes into general are the x86 register numbers, with rax at 0.
constexpr int RdiNumber = 7;
constexpr int RcxNumber = 1;

TEST_P(DecoderTest, DecodesTheByteAccessFormsOnly) {
    const DecodeCase& example = GetParam();
    std::vector<uint8_t> code = example.code;
    // The decoder gets an address but no length, so NOPs fill the buffer to 16 bytes, one more
    // than the longest x86 instruction. This must come before code.data() is taken below, as
    // growing the vector can move its bytes.
    code.resize(16, 0x90);
    RegisterFile registers{};
    registers.mode = example.mode;
    uint64_t base = 0x5000;
    // The other registers stay 0. The SIB case relies on that: edi + ecx*1 is then 5000h.
    registers.general[RdiNumber] = base;
    registers.instructionPointer = reinterpret_cast<uintptr_t>(code.data());
    ByteAccess access{};
    ASSERT_EQ(decodeByteAccess(registers, access), example.decoded);
    if (!example.decoded) return;
    // For "mov [rip+10h],imm8", 7 bytes long, this is the start of the code plus 7, and
    // expectedAddress adds the 10h.
    uint64_t from = example.from == From::Rip       ? registers.instructionPointer + example.length
                    : example.from == From::Nothing ? 0
                                                    : base;
    EXPECT_EQ(access.length, example.length);
    EXPECT_EQ(access.address, expectedAddress(example, from));
    EXPECT_EQ(access.store, example.store);
}

INSTANTIATE_TEST_SUITE_P(Encodings, DecoderTest, ::testing::ValuesIn(DecodeCases));

// The same load completes into other registers in 32-bit code: AH is a byte of eax there,
// and a 32-bit result fills the register.
TEST(DecoderCompletionTest, LoadsReachTheirRegisterInBothModes) {
    // ModRM 27h has register field 4, which without a REX prefix means AH and not a byte of rsp.
    const uint8_t movAhFromEdi[] = {0x8A, 0x27, 0x90};
    const uint8_t movsxEcxFromEdi[] = {0x0F, 0xBE, 0x0F, 0x90};
    for (CodeMode mode : {Bits64, Bits32}) {
        RegisterFile registers{};
        registers.mode = mode;
        registers.general[0] = 0x55667788;
        registers.general[RcxNumber] = 0x11223344;
        registers.general[RdiNumber] = 0x5000;
        registers.instructionPointer = reinterpret_cast<uintptr_t>(movAhFromEdi);
        ByteAccess access{};
        ASSERT_TRUE(decodeByteAccess(registers, access));
        // The loaded byte is passed in by hand, so nothing is read at 5000h.
        completeLoad(registers, access, 0x9C);
        // Only bits 8 to 15 change: 77h becomes 9Ch and the bytes around it stay.
        EXPECT_EQ(registers.general[0], 0x55669C88u);
        EXPECT_EQ(registers.instructionPointer, reinterpret_cast<uintptr_t>(movAhFromEdi) + 2);
        // completeLoad only stepped past the 2-byte mov, so the pointer is set anew for the second
        // instruction.
        registers.instructionPointer = reinterpret_cast<uintptr_t>(movsxEcxFromEdi);
        ASSERT_TRUE(decodeByteAccess(registers, access));
        completeLoad(registers, access, 0x9C);
        // Sign extension stops at bit 31, and nothing of the old 11223344h is left.
        EXPECT_EQ(registers.general[RcxNumber], 0xFFFFFF9Cu);
    }
}

}  // namespace
