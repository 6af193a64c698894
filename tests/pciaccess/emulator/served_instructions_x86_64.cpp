// The served loads and stores in 64-bit code: every register, REX and RIP-relative forms.
#include "tests/pciaccess/emulator/served_instructions.h"

#include "tests/pciaccess/emulator/fault_server_fixture.h"

namespace {

// Fills the destination before a load. What is left of it afterwards shows how wide the write was.
constexpr uint64_t Filler = 0x1122334455667788;

// clang-format off
const LoadCase Loads[] = {
    {"movzbl (%rdi),%eax", [](uint8_t* p) {
        // Writing a 32-bit register clears bits 32 to 63, so nothing of Filler survives and the
        // whole register is 9Ch.
        uint64_t r = Filler; asm volatile("movzbl 0x20(%1), %k0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x9C},
    {"movzbl disp32(%rdi),%eax", [](uint8_t* p) {
        uint64_t r = Filler; asm volatile("movzbl 0x100(%1), %k0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x42, 0x100},
    {"movzbl (%rdi,%rcx,4),%eax", [](uint8_t* p) {
        // 8 * 4 = 20h. The index is given as int64_t because the address uses all of RCX.
        uint64_t r = Filler; asm volatile("movzbl (%1,%2,4), %k0" : "+a"(r) : "D"(p), "c"(int64_t{8}) : "memory");
        return r; }, 0x9C},
    {"movzbl -8(%rdi,%rcx,1),%eax negative displacement", [](uint8_t* p) {
        // -8 + 28h = 20h, so the negative displacement has to be sign-extended to 64 bits.
        uint64_t r = Filler; asm volatile("movzbl -8(%1,%2,1), %k0" : "+a"(r) : "D"(p), "c"(int64_t{0x28}) : "memory");
        return r; }, 0x9C},
    {"movzbq (%r9),%r10 (REX.W.R.B)", [](uint8_t* p) {
        uint64_t r;
        // No constraint letter names R9 or R10, so the code moves the values in and out itself and
        // lists both as clobbered. The load needs REX.B for the base and REX.R for the
        // destination.
        asm volatile("mov %1, %%r9\n movabs $0x1122334455667788, %%r10\n movzbq 0x20(%%r9), %%r10\n mov %%r10, %0"
                     : "=r"(r) : "r"(p) : "r9", "r10", "memory");
        return r; }, 0x9C},
    {"movzbl (%r12),%eax (SIB forced by r12)", [](uint8_t* p) {
        uint64_t r = Filler;
        // The 20h goes into the register beforehand so that the load has no displacement. R12
        // shares its low three bits with RSP, and that pattern means that a SIB byte follows.
        asm volatile("lea 0x20(%1), %%r12\n movzbl (%%r12), %k0" : "+a"(r) : "r"(p) : "r12", "memory");
        return r; }, 0x9C},
    {"movzbl (%r13),%eax (displacement forced by r13)", [](uint8_t* p) {
        uint64_t r = Filler;
        // R13 shares its low bits with RBP, whose form without displacement means RIP-relative, so
        // the assembler has to add a zero displacement byte.
        asm volatile("lea 0x20(%1), %%r13\n movzbl (%%r13), %k0" : "+a"(r) : "r"(p) : "r13", "memory");
        return r; }, 0x9C},
    {"movzbl servedPage(%rip),%eax", [](uint8_t*) {
        uint64_t r = Filler; asm volatile("movzbl %1, %k0" : "+a"(r) : "m"(servedPage[0x20]) : "memory");
        return r; }, 0x9C},
    {"movzbw (%rdi),%ax (66h keeps bits 16-63)", [](uint8_t* p) {
        // Only a 32-bit write clears the upper half. A 16-bit one keeps bits 16 to 63 of Filler.
        uint64_t r = Filler; asm volatile("movzbw 0x20(%1), %w0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x112233445566009C},
    {"movsbl (%rdi),%eax", [](uint8_t* p) {
        // The sign fills 32 bits and the rest is cleared, whereas the 64-bit form in the next row
        // sets all upper bits.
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
        // AH can be encoded only without a REX prefix. Register number 4 means SPL once there is
        // one.
        uint64_t r = Filler; asm volatile("movb 0x20(%1), %h0" : "+a"(r) : "D"(p) : "memory");
        return r; }, 0x1122334455669C88},
    {"mov (%rdi),%bh", [](uint8_t* p) {
        uint64_t r = Filler; asm volatile("movb 0x20(%1), %h0" : "+b"(r) : "D"(p) : "memory");
        return r; }, 0x1122334455669C88},
    {"mov (%rdi),%sil (REX without bits)", [](uint8_t* p) {
        // Number 6 is DH without REX and SIL with it. The prefix carries no bits here, but
        // ignoring it would put the byte into DH and leave RSI as it was.
        uint64_t r = Filler; asm volatile("movb 0x20(%1), %%sil" : "+S"(r) : "D"(p) : "memory");
        return r; }, 0x112233445566779C},
    {"mov (%rsi),%dil", [](uint8_t* p) {
        uint64_t r = Filler; asm volatile("movb 0x20(%1), %%dil" : "+D"(r) : "S"(p) : "memory");
        return r; }, 0x112233445566779C},
    {"mov (%r8,%r11,2),%r15b (REX.R.X.B)", [](uint8_t* p) {
        uint64_t r;
        // 10h * 2 = 20h. Base, index and destination are all among R8 to R15, so each needs its
        // own REX bit.
        asm volatile("mov %1, %%r8\n mov $0x10, %%r11\n movabs $0x1122334455667788, %%r15\n"
                     " movb (%%r8,%%r11,2), %%r15b\n mov %%r15, %0"
                     : "=r"(r) : "r"(p) : "r8", "r11", "r15", "memory");
        return r; }, 0x112233445566779C},
};
// clang-format on

// clang-format off
const StoreCase Stores[] = {
    {"mov %al,(%rdi)", [](uint8_t* p) {
        asm volatile("movb %b1, 0x30(%0)" : : "D"(p), "a"(Filler) : "memory"); }, 0x30, 0x88},
    {"mov %ah,(%rdi)", [](uint8_t* p) {
        asm volatile("movb %h1, 0x30(%0)" : : "D"(p), "a"(Filler) : "memory"); }, 0x30, 0x77},
    {"mov %ch,(%rdi)", [](uint8_t* p) {
        asm volatile("movb %h1, 0x30(%0)" : : "D"(p), "c"(Filler) : "memory"); }, 0x30, 0x77},
    {"mov %sil,(%rdx)", [](uint8_t* p) {
        // The store side of the same rule: without regard to REX, the byte would be taken from DH.
        asm volatile("movb %%sil, 0x31(%0)" : : "d"(p), "S"(Filler) : "memory"); }, 0x31, 0x88},
    {"mov %dil,(%rsi)", [](uint8_t* p) {
        asm volatile("movb %%dil, 0x31(%0)" : : "S"(p), "D"(int64_t{0x5E}) : "memory"); }, 0x31, 0x5E},
    {"mov %r14b,disp32(%rdi,%rcx,2)", [](uint8_t* p) {
        // 200h + 10h * 2 = 220h, with the value in a register that needs REX.R.
        asm volatile("mov $0x6B, %%r14d\n movb %%r14b, 0x200(%0,%1,2)" : : "D"(p), "c"(int64_t{0x10}) : "r14", "memory"); },
        0x220, 0x6B},
    {"movb $imm,disp8(%rdi)", [](uint8_t* p) {
        asm volatile("movb $0x5A, 0x40(%0)" : : "D"(p) : "memory"); }, 0x40, 0x5A},
    {"movb $imm,servedPage(%rip) (immediate after the displacement)", [](uint8_t*) {
        // A RIP-relative displacement counts from the end of the instruction, which is after the
        // immediate. Leaving that byte out of the length would miss the target by one.
        asm volatile("movb $0xC3, %0" : "=m"(servedPage[0x41]) : : "memory"); }, 0x41, 0xC3},
    {"mov %r9b,servedPage(%rip)", [](uint8_t*) {
        // R9 is loaded inside the assembly and listed as clobbered, so the compiler keeps nothing
        // there.
        asm volatile("mov $0x19, %%r9d\n movb %%r9b, %0" : "=m"(servedPage[0x42]) : : "r9", "memory"); },
        0x42, 0x19},
};
// clang-format on

}  // namespace

// Refers to the static table above, without a copy.
std::span<const LoadCase> servedLoads() {
    return Loads;
}

std::span<const StoreCase> servedStores() {
    return Stores;
}
