// The 32-bit call helper (board/entry_point_call_x86.cpp) run for real: entry points in both
// conventions a 32-bit DLL may have, cdecl (the caller removes the arguments) and stdcall (the
// entry point does), with none to four arguments; each call must give the entry point's
// result and leave the stack pointer where it was. Built freestanding for 32-bit x86 Linux and
// run under QEMU's user-mode emulator, since the kernel of a 64-bit build machine may run no
// 32-bit programs itself. The exit status is the number of failed checks.
#include "board/entry_point_call.h"

extern "C" {
__attribute__((stdcall)) int32_t stdcall0() {
    return 42;
}
__attribute__((stdcall)) int32_t stdcall3(int32_t a, int32_t b, int32_t c) {
    return a * 100 + b * 10 + c;
}
__attribute__((cdecl)) int32_t cdecl3(int32_t a, int32_t b, int32_t c) {
    return a * 100 + b * 10 + c;
}
__attribute__((stdcall)) int32_t stdcall4(int32_t a, int32_t b, int32_t c, int32_t d) {
    return a - b - c - d;
}
__attribute__((cdecl)) int32_t cdecl1(const char* text) {
    return text[0];
}
}

namespace {

uint32_t stackPointer() {
    uint32_t value;
    asm volatile("mov %%esp, %0" : "=r"(value));
    return value;
}

}  // namespace

extern "C" int runChecks() {
    const uint32_t three[] = {1, 2, 3};
    const uint32_t four[] = {100, 1, 2, 3};
    const char* text = "Q";
    const uint32_t pointer[] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text))};
    int failures = 0;
    uint32_t before = stackPointer();
    for (int round = 0; round < 3; ++round) {
        failures += CallRestoringStack(reinterpret_cast<void*>(&stdcall3), three, 3) != 123;
        failures += CallRestoringStack(reinterpret_cast<void*>(&cdecl3), three, 3) != 123;
        failures += CallRestoringStack(reinterpret_cast<void*>(&stdcall0), nullptr, 0) != 42;
        failures += CallRestoringStack(reinterpret_cast<void*>(&stdcall4), four, 4) != 94;
        failures += CallRestoringStack(reinterpret_cast<void*>(&cdecl1), pointer, 1) != 'Q';
        failures += stackPointer() != before;
    }
    return failures;
}

// No C library: the program starts here and ends with the count as its exit status.
extern "C" __attribute__((naked, noreturn)) void _start() {
    asm("call runChecks\n\t"
        "mov %eax, %ebx\n\t"
        "mov $1, %eax\n\t"
        "int $0x80");
}
