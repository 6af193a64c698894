// The call into a 32-bit access library that works for cdecl and stdcall entry points alike
// (entry_point_call.h): the stack pointer is kept in esi, which both conventions leave
// unchanged across a call, and put back from there afterwards, whoever removed the arguments.
#include "board/entry_point_call.h"

int32_t CallRestoringStack(void* entry, const uint32_t* words, uint32_t count) {
    int32_t result;
    // The stack is aligned to 16 bytes at the call, as code built with GCC's default assumes;
    // the arguments are pushed from the last to the first.
    asm volatile(
        "mov %%esp, %%esi\n\t"
        "lea (,%%ecx,4), %%edi\n\t"
        "sub %%edi, %%esp\n\t"
        "and $-16, %%esp\n\t"
        "add %%edi, %%esp\n\t"
        "jecxz 2f\n"
        "1:\n\t"
        "pushl -4(%%edx,%%ecx,4)\n\t"
        "loop 1b\n"
        "2:\n\t"
        "call *%%eax\n\t"
        "mov %%esi, %%esp"
        : "=a"(result), "+c"(count), "+d"(words)
        : "0"(entry)
        : "esi", "edi", "memory", "cc");
    return result;
}
