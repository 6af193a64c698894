// The served loads and stores in 32-bit code: the eight registers with AH to BH, no REX, and
// absolute addresses where 64-bit code would address relative to RIP.
#include "tests/pciaccess/emulator/served_instructions.h"

#include "tests/pciaccess/emulator/fault_server_fixture.h"

namespace {

// The low bytes differ from each other, so a result shows which part of the register was written:
// AL starts as 88h, AH as 77h, and the upper half as 5566h.
constexpr uint32_t Filler = 0x55667788;

// clang-format off
const LoadCase Loads[] = {
    {"movzbl (%edi),%eax", [](uint8_t* p) {
        // The byte read is 9Ch, whose top bit is set, so zero extension (9Ch) and sign extension
        // (FFFFFF9Ch) give different results.
        uint32_t r = Filler; asm volatile("movzbl 0x20(%1), %0" : "+a"(r) : "D"(p) : "memory");
        // Widened with zeros, so the 64-bit expected field serves 32-bit registers too.
        return uint64_t{r}; }, 0x9C},
    {"movzbl disp32(%edi),%eax", [](uint8_t* p) {
        // 100h does not fit a signed 8-bit displacement, which forces the four-byte form.
        uint32_t r = Filler; asm volatile("movzbl 0x100(%1), %0" : "+a"(r) : "D"(p) : "memory");
        return uint64_t{r}; }, 0x42, 0x100},
    {"movzbl (%edi,%ecx,4),%eax", [](uint8_t* p) {
        // The index scales to 8 * 4 = 20h, the same byte as in the first row.
        uint32_t r = Filler; asm volatile("movzbl (%1,%2,4), %0" : "+a"(r) : "D"(p), "c"(8) : "memory");
        return uint64_t{r}; }, 0x9C},
    {"movzbl -8(%esi,%edx,1),%ecx negative displacement", [](uint8_t* p) {
        // 28h - 8 = 20h. A displacement taken as unsigned would land elsewhere.
        uint32_t r = Filler; asm volatile("movzbl -8(%1,%2,1), %0" : "+c"(r) : "S"(p), "d"(0x28) : "memory");
        return uint64_t{r}; }, 0x9C},
    {"movzbl servedPage,%eax (absolute address)", [](uint8_t*) {
        // The page is named as a memory operand, so the address comes from the symbol and the
        // argument is not used.
        uint32_t r = Filler; asm volatile("movzbl %1, %0" : "+a"(r) : "m"(servedPage[0x20]) : "memory");
        return uint64_t{r}; }, 0x9C},
    {"movzbw (%edi),%ax (66h keeps bits 16-31)", [](uint8_t* p) {
        // A 16-bit destination leaves the upper half alone: 5566h stays and the low half becomes
        // 009Ch.
        uint32_t r = Filler; asm volatile("movzbw 0x20(%1), %w0" : "+a"(r) : "D"(p) : "memory");
        return uint64_t{r}; }, 0x5566009C},
    {"movsbl (%edi),%ebx", [](uint8_t* p) {
        uint32_t r = Filler; asm volatile("movsbl 0x20(%1), %0" : "+b"(r) : "D"(p) : "memory");
        return uint64_t{r}; }, 0xFFFFFF9C},
    {"movsbw (%edi),%dx", [](uint8_t* p) {
        uint32_t r = Filler; asm volatile("movsbw 0x20(%1), %w0" : "+d"(r) : "D"(p) : "memory");
        return uint64_t{r}; }, 0x5566FF9C},
    {"mov (%edi),%al", [](uint8_t* p) {
        uint32_t r = Filler; asm volatile("movb 0x20(%1), %b0" : "+a"(r) : "D"(p) : "memory");
        return uint64_t{r}; }, 0x5566779C},
    {"mov (%edi),%ah", [](uint8_t* p) {
        // %h0 names AH, so only bits 8 to 15 change: 55667788h becomes 55669C88h.
        uint32_t r = Filler; asm volatile("movb 0x20(%1), %h0" : "+a"(r) : "D"(p) : "memory");
        return uint64_t{r}; }, 0x55669C88},
    {"mov (%edi),%bh", [](uint8_t* p) {
        uint32_t r = Filler; asm volatile("movb 0x20(%1), %h0" : "+b"(r) : "D"(p) : "memory");
        return uint64_t{r}; }, 0x55669C88},
    {"mov (%esi),%dl", [](uint8_t* p) {
        uint32_t r = Filler; asm volatile("movb 0x20(%1), %b0" : "+d"(r) : "S"(p) : "memory");
        return uint64_t{r}; }, 0x5566779C},
};

const StoreCase Stores[] = {
    {"mov %al,(%edi)", [](uint8_t* p) {
        // The low byte of Filler goes out, 88h. The AH and CH rows below send the second byte,
        // 77h, so mixing up low and high registers shows.
        asm volatile("movb %b1, 0x30(%0)" : : "D"(p), "a"(Filler) : "memory"); }, 0x30, 0x88},
    {"mov %ah,(%edi)", [](uint8_t* p) {
        asm volatile("movb %h1, 0x30(%0)" : : "D"(p), "a"(Filler) : "memory"); }, 0x30, 0x77},
    {"mov %ch,(%edi)", [](uint8_t* p) {
        asm volatile("movb %h1, 0x30(%0)" : : "D"(p), "c"(Filler) : "memory"); }, 0x30, 0x77},
    {"mov %dl,(%esi)", [](uint8_t* p) {
        asm volatile("movb %b1, 0x31(%0)" : : "S"(p), "d"(Filler) : "memory"); }, 0x31, 0x88},
    {"mov %bl,disp32(%edi,%ecx,2)", [](uint8_t* p) {
        // 200h + 10h * 2 = 220h.
        asm volatile("movb %b2, 0x200(%0,%1,2)" : : "D"(p), "c"(0x10), "b"(0x6B) : "memory"); },
        0x220, 0x6B},
    {"movb $imm,disp8(%edi)", [](uint8_t* p) {
        asm volatile("movb $0x5A, 0x40(%0)" : : "D"(p) : "memory"); }, 0x40, 0x5A},
    {"movb $imm,servedPage (immediate after the absolute address)", [](uint8_t*) {
        // The immediate follows the four address bytes, so the instruction's length must include
        // both for execution to go on at the right place.
        asm volatile("movb $0xC3, %0" : "=m"(servedPage[0x41]) : : "memory"); }, 0x41, 0xC3},
    {"mov %bh,servedPage (absolute address)", [](uint8_t*) {
        // 1900h puts 19h in BH and 0 in BL, so storing the wrong half would show as 0.
        asm volatile("movb %h1, %0" : "=m"(servedPage[0x42]) : "b"(0x1900) : "memory"); },
        0x42, 0x19},
};
// clang-format on

}  // namespace

// The span points at a table with static storage, so it stays valid for the whole run.
std::span<const LoadCase> servedLoads() {
    return Loads;
}

std::span<const StoreCase> servedStores() {
    return Stores;
}
