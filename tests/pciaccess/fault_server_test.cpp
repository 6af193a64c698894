/*
 * Runs single-byte loads and stores on servedPage and checks two things: what ends up in the
 * register, and the exact list of accesses the model saw. Two tables of hand-written assembly
 * drive the parameterised load and store tests, and functions compiled at two levels then go
 * through one fixed sequence. Read-modify-write, compare and setcc instructions follow in tests
 * that need single-stepping. The last table gives byte sequences straight to decodeByteAccess,
 * with no access to the page at all.
 */
#include "pciaccess/fault_server.h"

#include <gtest/gtest.h>

#include <vector>

#include "pciaccess/instruction_decoder.h"
#include "tests/pciaccess/compiled_accesses.h"
#include "tests/pciaccess/fault_server_fixture.h"
#include "tests/under_valgrind.h"

namespace {

// Every load case starts from this pattern, so an expected value such as 112233445566779Ch says
// that only the lowest byte may change.
constexpr uint64_t Filler = 0x1122334455667788;

// ---- Loads: each form the compiler emits, written out so the encoding is certain ----------
struct LoadCase {
    const char* name;
    uint64_t (*run)(uint8_t* page);
    uint64_t expected;  // the whole destination register afterwards
    // Rows that leave this out read the byte at SignedOffset. The row with the 32-bit displacement
    // names its own.
    size_t offset = SignedOffset;
};

// GoogleTest finds this overload through the type's namespace and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const LoadCase& load, std::ostream* out) {
    *out << load.name;
}

// clang-format off
const LoadCase LoadCases[] = {
    {"movzbl (%rdi),%eax", [](uint8_t* p) {
        // A 32-bit destination clears the upper half of RAX, so 9Ch is the whole expected register
        // and not only its low byte.
        uint64_t r = Filler; asm volatile("movzbl 0x20(%1), %k0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x9C},
    {"movzbl disp32(%rdi),%eax", [](uint8_t* p) {
        // 100h is beyond the reach of an 8-bit displacement, which makes the assembler use four
        // bytes.
        uint64_t r = Filler; asm volatile("movzbl 0x100(%1), %k0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x42, 0x100},
    {"movzbl (%rdi,%rcx,4),%eax", [](uint8_t* p) {
        // The address is p + 8 * 4, that is offset 20h.
        uint64_t r = Filler; asm volatile("movzbl (%1,%2,4), %k0" : "+a"(r) : "D"(p), "c"(int64_t{8}) : "memory");
        return r; }, 0x9C},
    {"movzbl -8(%rdi,%rcx,1),%eax negative displacement", [](uint8_t* p) {
        // The address is p + 28h - 8, again offset 20h, now with a displacement that must be taken
        // as signed.
        uint64_t r = Filler; asm volatile("movzbl -8(%1,%2,1), %k0" : "+a"(r) : "D"(p), "c"(int64_t{0x28}) : "memory");
        return r; }, 0x9C},
    {"movzbq (%r9),%r10 (REX.W.R.B)", [](uint8_t* p) {
        uint64_t r;
        // R9 and R10 have no constraint letters, hence the moves inside the assembly. The filler
        // is loaded there too, since the result has to be seen in R10 itself.
        asm volatile("mov %1, %%r9\n movabs $0x1122334455667788, %%r10\n movzbq 0x20(%%r9), %%r10\n mov %%r10, %0"
                     : "=r"(r) : "r"(p) : "r9", "r10", "memory");
        return r; }, 0x9C},
    {"movzbl (%r12),%eax (SIB forced by r12)", [](uint8_t* p) {
        uint64_t r = Filler;
        // The lea moves the offset into R12, leaving a bare base register. R12 as a base always
        // takes a SIB byte.
        asm volatile("lea 0x20(%1), %%r12\n movzbl (%%r12), %k0" : "+a"(r) : "r"(p) : "r12", "memory");
        return r; }, 0x9C},
    {"movzbl (%r13),%eax (displacement forced by r13)", [](uint8_t* p) {
        uint64_t r = Filler;
        // R13 as a base always takes a displacement, here a zero byte that the length must
        // include.
        asm volatile("lea 0x20(%1), %%r13\n movzbl (%%r13), %k0" : "+a"(r) : "r"(p) : "r13", "memory");
        return r; }, 0x9C},
    {"movzbl servedPage(%rip),%eax", [](uint8_t*) {
        // The memory operand lets the compiler address the symbol itself, so the page argument
        // goes unused.
        uint64_t r = Filler; asm volatile("movzbl %1, %k0" : "+a"(r) : "m"(servedPage[0x20]) : "memory");
        return r; }, 0x9C},
    {"movzbw (%rdi),%ax (66h keeps bits 16-63)", [](uint8_t* p) {
        // The 66h prefix narrows the write to 16 bits: 7788h becomes 009Ch and the six bytes above
        // it stay.
        uint64_t r = Filler; asm volatile("movzbw 0x20(%1), %w0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x112233445566009C},
    {"movsbl (%rdi),%eax", [](uint8_t* p) {
        // 9Ch is negative as a signed byte: it extends to FFFFFF9Ch here, and to all 64 bits in
        // the movsbq row.
        uint64_t r = Filler; asm volatile("movsbl 0x20(%1), %k0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0xFFFFFF9C},
    {"movsbq (%rdi),%rax", [](uint8_t* p) {
        uint64_t r = Filler; asm volatile("movsbq 0x20(%1), %0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0xFFFFFFFFFFFFFF9C},
    {"movsbw (%rdi),%ax", [](uint8_t* p) {
        uint64_t r = Filler; asm volatile("movsbw 0x20(%1), %w0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x112233445566FF9C},
    {"mov (%rdi),%al", [](uint8_t* p) {
        uint64_t r = Filler; asm volatile("movb 0x20(%1), %b0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x112233445566779C},
    {"mov (%rdi),%ah", [](uint8_t* p) {
        // Bits 8 to 15 change and AL keeps 88h. A server that took AH for a low byte would damage
        // another register.
        uint64_t r = Filler; asm volatile("movb 0x20(%1), %h0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x1122334455669C88},
    {"mov (%rdi),%bh", [](uint8_t* p) {
        uint64_t r = Filler; asm volatile("movb 0x20(%1), %h0" : "+b"(r) : "D"(p) : "memory");
        return r; }, 0x1122334455669C88},
    {"mov (%rdi),%sil (REX without bits)", [](uint8_t* p) {
        // The register number is 6, which is DH without a REX prefix. Only the prefix's presence
        // tells them apart.
        uint64_t r = Filler; asm volatile("movb 0x20(%1), %%sil" : "+S"(r) : "D"(p) : "memory");
        return r; }, 0x112233445566779C},
    {"mov (%rsi),%dil", [](uint8_t* p) {
        uint64_t r = Filler; asm volatile("movb 0x20(%1), %%dil" : "+D"(r) : "S"(p) : "memory");
        return r; }, 0x112233445566779C},
    {"mov (%r8,%r11,2),%r15b (REX.R.X.B)", [](uint8_t* p) {
        uint64_t r;
        // The address is R8 + 10h * 2 = 20h. All three registers need a REX extension bit, so a
        // bit that is dropped or swapped picks a wrong register.
        asm volatile("mov %1, %%r8\n mov $0x10, %%r11\n movabs $0x1122334455667788, %%r15\n"
                     " movb (%%r8,%%r11,2), %%r15b\n mov %%r15, %0"
                     : "=r"(r) : "r"(p) : "r8", "r11", "r15", "memory");
        return r; }, 0x112233445566779C},
};
// clang-format on

class FaultServerLoadTest : public FaultServerTest,
                            public ::testing::WithParamInterface<LoadCase> {};

// The register and the access list are checked separately: a right value could still come from
// reading the model twice.
TEST_P(FaultServerLoadTest, LoadIsServedByTheModelIntoTheRightRegister) {
    EXPECT_EQ(GetParam().run(servedPage), GetParam().expected);
    // The entry reads as store flag, offset and value, so exactly one load is accepted.
    expectOnly({{false, GetParam().offset, plainBytes[GetParam().offset]}});
}

INSTANTIATE_TEST_SUITE_P(Encodings, FaultServerLoadTest, ::testing::ValuesIn(LoadCases));

// ---- Stores ----------------------------------------------------------------------------------
struct StoreCase {
    const char* name;
    void (*run)(uint8_t* page);
    // Where the byte must arrive in the page, worked out by hand from the operands of the row.
    size_t offset;
    uint8_t value;
};

void PrintTo(const StoreCase& store, std::ostream* out) {
    *out << store.name;
}

// clang-format off
const StoreCase StoreCases[] = {
    {"mov %al,(%rdi)", [](uint8_t* p) {
        // Sends 88h, the low byte of Filler. The next two rows send 77h from bits 8 to 15.
        asm volatile("movb %b1, 0x30(%0)" : : "D"(p), "a"(Filler) : "memory"); }, 0x30, 0x88},
    {"mov %ah,(%rdi)", [](uint8_t* p) {
        asm volatile("movb %h1, 0x30(%0)" : : "D"(p), "a"(Filler) : "memory"); }, 0x30, 0x77},
    {"mov %ch,(%rdi)", [](uint8_t* p) {
        asm volatile("movb %h1, 0x30(%0)" : : "D"(p), "c"(Filler) : "memory"); }, 0x30, 0x77},
    {"mov %sil,(%rdx)", [](uint8_t* p) {
        // With a REX prefix, register number 6 is SIL (88h here). Read as DH, it would give a byte
        // of the page address.
        asm volatile("movb %%sil, 0x31(%0)" : : "d"(p), "S"(Filler) : "memory"); }, 0x31, 0x88},
    {"mov %dil,(%rsi)", [](uint8_t* p) {
        asm volatile("movb %%dil, 0x31(%0)" : : "S"(p), "D"(int64_t{0x5E}) : "memory"); }, 0x31, 0x5E},
    {"mov %r14b,disp32(%rdi,%rcx,2)", [](uint8_t* p) {
        // 200h + 10h * 2 = 220h, and R14 is reached only through REX.R.
        asm volatile("mov $0x6B, %%r14d\n movb %%r14b, 0x200(%0,%1,2)" : : "D"(p), "c"(int64_t{0x10}) : "r14", "memory"); },
        0x220, 0x6B},
    {"movb $imm,disp8(%rdi)", [](uint8_t* p) {
        asm volatile("movb $0x5A, 0x40(%0)" : : "D"(p) : "memory"); }, 0x40, 0x5A},
    {"movb $imm,servedPage(%rip) (immediate after the displacement)", [](uint8_t*) {
        // The target is relative to the end of the instruction, immediate included, so the decoder
        // needs the full length before it can work out the address.
        asm volatile("movb $0xC3, %0" : "=m"(servedPage[0x41]) : : "memory"); }, 0x41, 0xC3},
    {"mov %r9b,servedPage(%rip)", [](uint8_t*) {
        asm volatile("mov $0x19, %%r9d\n movb %%r9b, %0" : "=m"(servedPage[0x42]) : : "r9", "memory"); },
        0x42, 0x19},
};
// clang-format on

class FaultServerStoreTest : public FaultServerTest,
                             public ::testing::WithParamInterface<StoreCase> {};

// Stores leave no register to compare, so the access list alone tells whether the byte, its offset
// and the count are right.
TEST_P(FaultServerStoreTest, StoreReachesTheModelOnce) {
    GetParam().run(servedPage);
    expectOnly({{true, GetParam().offset, GetParam().value}});
}

INSTANTIATE_TEST_SUITE_P(Encodings, FaultServerStoreTest, ::testing::ValuesIn(StoreCases));

// ---- What the compiler emits -----------------------------------------------------------------
struct CompiledAccesses {
    const char* level;
    // The types are taken from the O0 functions, so the O2 ones must have the same signatures to
    // fit in the struct.
    decltype(&compiled_o0::loadByte) loadByte;
    decltype(&compiled_o0::loadSigned) loadSigned;
    decltype(&compiled_o0::loadIndexed) loadIndexed;
    decltype(&compiled_o0::storeByte) storeByte;
    decltype(&compiled_o0::storeIndexed) storeIndexed;
    decltype(&compiled_o0::storeConstant) storeConstant;
    decltype(&compiled_o0::selectAndRead) selectAndRead;
};

void PrintTo(const CompiledAccesses& compiled, std::ostream* out) {
    *out << compiled.level;
}

// Fills the struct by position: the order here must follow the order of its fields.
#define COMPILED_ACCESSES(space, level)                                                  \
    CompiledAccesses {                                                                   \
        level, space::loadByte, space::loadSigned, space::loadIndexed, space::storeByte, \
            space::storeIndexed, space::storeConstant, space::selectAndRead              \
    }

class CompiledAccessTest : public FaultServerTest,
                           public ::testing::WithParamInterface<CompiledAccesses> {};

// Which instructions carry these accesses is up to the compiler, so only the values and their
// order are checked.
TEST_P(CompiledAccessTest, VolatileByteAccessesAreServed) {
    const CompiledAccesses& compiled = GetParam();
    volatile uint8_t* page = servedPage;
    EXPECT_EQ(compiled.loadByte(page + SignedOffset), SignedValue);
    // 9Ch is 156 unsigned and 156 - 256 = -100 signed.
    EXPECT_EQ(compiled.loadSigned(reinterpret_cast<volatile int8_t*>(page + SignedOffset)), -100);
    EXPECT_EQ(compiled.loadIndexed(page, 0x100), 0x42);
    compiled.storeByte(page + 0x50, 0x11);
    compiled.storeIndexed(page, 0x51, 0x22);
    compiled.storeConstant(page + 0x52);
    // Writes 3Bh at offset 53h and then reads the counter. The list below fixes that order, with
    // the store ahead of the load.
    EXPECT_EQ(compiled.selectAndRead(page + CounterOffset, page + 0x53, 0x3B), 0x30);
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
    volatile uint8_t* page = servedPage;
    // The first byte, the one right after the counter at 10h, and the last byte of the page.
    for (size_t offset : {size_t{0}, size_t{0x11}, PageBytes - 1}) {
        page[offset] = static_cast<uint8_t>(offset + 1);
        EXPECT_EQ(page[offset], static_cast<uint8_t>(offset + 1));
    }
    servedPage[PageBytes] = 7;  // the next page is not served at all
    // Three offsets with one store and one load each. The store past the page adds nothing.
    EXPECT_EQ(accessCount, 6);
}

// ---- Instructions that are single-stepped ------------------------------------------------
// Valgrind drops the trap flag, so these cannot be served under it.
class SteppedFaultServerTest : public FaultServerTest {
  protected:
    void SetUp() override {
        // The skip comes before the base SetUp, so under Valgrind the page is not set up for a
        // test that will not run.
        if (underValgrind()) GTEST_SKIP() << "no single-stepping under Valgrind";
        FaultServerTest::SetUp();
    }
};

// One instruction, two accesses: it reads 30h and writes 30h | 40h = 70h. The counter ends at 31h,
// so the read advanced it once and the write left it alone.
TEST_F(SteppedFaultServerTest, ReadModifyWriteRunsTheReadSideEffectOnce) {
    asm volatile("orb $0x40, 0x10(%0)" : : "D"(servedPage) : "memory");
    expectOnly({{false, CounterOffset, 0x30}, {true, CounterOffset, 0x70}});
    EXPECT_EQ(counter, 0x31);
}

TEST_F(SteppedFaultServerTest, SteppedAddToPlainByteStoresTheSum) {
    // Seeded in the backing bytes and not through the page, so the list of accesses starts empty.
    plainBytes[0x60] = 5;
    asm volatile("addb %b1, 0x60(%0)" : : "D"(servedPage), "c"(int64_t{3}) : "memory");
    expectOnly({{false, 0x60, 5}, {true, 0x60, 8}});
}

TEST_F(SteppedFaultServerTest, SteppedTestReadsOnceAndSetsTheFlags) {
    // Starts at 9, a value setz cannot produce, so the 1 must come from the instruction.
    uint8_t zero = 9;
    asm volatile("testb $0x01, 0x10(%1)\n setz %0" : "=r"(zero) : "D"(servedPage) : "memory", "cc");
    EXPECT_EQ(zero, 1) << "30h has bit 0 clear";
    // The first read moved the counter on to 31h, so the comparison is equal only if testb read it
    // exactly once.
    asm volatile("cmpb $0x31, 0x10(%1)\n setz %0" : "=r"(zero) : "D"(servedPage) : "memory", "cc");
    EXPECT_EQ(zero, 1);
    expectOnly({{false, CounterOffset, 0x30}, {false, CounterOffset, 0x31}});
}

TEST_F(SteppedFaultServerTest, SteppedSetccStoresWithoutReading) {
    // EAX is 0 and compared with 1, so the condition holds and setnz stores 1.
    asm volatile("xor %%eax, %%eax\n cmp $1, %%eax\n setnz 0x10(%0)"
                 :
                 : "D"(servedPage)
                 : "rax", "memory", "cc");
    expectOnly({{true, CounterOffset, 1}});
    // Still the starting value: a read before the store would have advanced the counter.
    EXPECT_EQ(counter, 0x30);
}

// ---- The decoder on its own ----------------------------------------------------------------
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> code;
    bool decoded;
    uint8_t length;
    int64_t displacement;  // the address is rdi (or rip + length) plus this
    bool store;
    bool ripRelative;
};

void PrintTo(const DecodeCase& decode, std::ostream* out) {
    *out << decode.name;
}

// Lengths count every byte: C6 87, four of displacement and one immediate make 7. In the movsx row
// the last byte FFh is a signed displacement of -1. For the refused rows, length and displacement
// are only placeholders that the test does not look at.
const DecodeCase DecodeCases[] = {
    {"movzx eax,[rdi]", {0x0F, 0xB6, 0x07}, true, 3, 0, false, false},
    {"ds: movzx eax,[rdi+8]", {0x3E, 0x0F, 0xB6, 0x47, 0x08}, true, 5, 8, false, false},
    {"movsx rax,[rdi-1]", {0x48, 0x0F, 0xBE, 0x47, 0xFF}, true, 5, -1, false, false},
    {"mov [rdi+100h],imm8",
     {0xC6, 0x87, 0x00, 0x01, 0x00, 0x00, 0x7E},
     true,
     7,
     0x100,
     true,
     false},
    {"mov [rip+10h],imm8", {0xC6, 0x05, 0x10, 0x00, 0x00, 0x00, 0x7E}, true, 7, 0x10, true, true},
    {"mov [rip-4],r8b", {0x44, 0x88, 0x05, 0xFC, 0xFF, 0xFF, 0xFF}, true, 7, -4, true, true},
    {"fs: movzx (segment base)", {0x64, 0x0F, 0xB6, 0x07}, false, 0, 0, false, false},
    {"addr32 movzx", {0x67, 0x0F, 0xB6, 0x07}, false, 0, 0, false, false},
    {"movzx eax,al (no memory)", {0x0F, 0xB6, 0xC0}, false, 0, 0, false, false},
    {"movzx eax,word [rdi]", {0x0F, 0xB7, 0x07}, false, 0, 0, false, false},
    {"C6 /1 (not a mov)", {0xC6, 0x0F, 0x01}, false, 0, 0, false, false},
    {"or [rdi],imm8", {0x80, 0x0F, 0x10}, false, 0, 0, false, false},
};

class DecoderTest : public ::testing::TestWithParam<DecodeCase> {};

// The number of RDI in x86 instruction encoding, which is also its index in the register file.
constexpr int RdiNumber = 7;

TEST_P(DecoderTest, DecodesTheByteAccessFormsOnly) {
    const DecodeCase& example = GetParam();
    std::vector<uint8_t> code = example.code;
    // NOPs pad the buffer past 15 bytes, the longest x86 instruction, so reading ahead stays
    // inside it. This comes before data() is taken, because growing the vector can move its bytes.
    code.resize(16, 0x90);
    RegisterFile registers{};
    uint64_t base = 0x5000;
    registers.general[RdiNumber] = base;
    // The decoder takes the instruction bytes from this address, so pointing it at the buffer is
    // enough and nothing is executed.
    registers.instructionPointer = reinterpret_cast<uint64_t>(code.data());
    ByteAccess access{};
    ASSERT_EQ(decodeByteAccess(registers, access), example.decoded);
    if (!example.decoded) return;
    // RIP-relative addresses start from the next instruction, hence the added length.
    uint64_t from =
        example.ripRelative ? reinterpret_cast<uint64_t>(code.data()) + example.length : base;
    EXPECT_EQ(access.length, example.length);
    // A negative displacement works through unsigned wraparound: 5000h plus -1 gives 4FFFh.
    EXPECT_EQ(access.address, from + static_cast<uint64_t>(example.displacement));
    EXPECT_EQ(access.store, example.store);
}

INSTANTIATE_TEST_SUITE_P(Encodings, DecoderTest, ::testing::ValuesIn(DecodeCases));

}  // namespace
