// The fault trap on Windows: a vectored exception handler that serves the register pages and
// gives every other exception to the handlers after it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/pciaccess/emulator/fault_server_fixture.h"

namespace {

uint8_t* inaccessiblePage() {
    return static_cast<uint8_t*>(
        VirtualAlloc(nullptr, PageBytes, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
}

TEST_F(FaultServerTest, StopOpensThePagesAgain) {
    faultServerStop();
    servedPage[0x70] = 1;
    EXPECT_EQ(servedPage[0x70], 1);
    EXPECT_EQ(accessCount, 0);
    startServing();
}

// A handler registered after ours, as a debugger's or the runtime's would be: it makes the
// page it is shown readable and notes where the fault was.
uintptr_t faultSeenAfterUs = 0;

LONG CALLBACK openThePage(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
    faultSeenAfterUs = record.ExceptionInformation[1];
    DWORD previous = 0;
    VirtualProtect(reinterpret_cast<void*>(faultSeenAfterUs), 1, PAGE_READONLY, &previous);
    return EXCEPTION_CONTINUE_EXECUTION;
}

TEST_F(FaultServerTest, FaultOutsideGoesToTheHandlersAfterOurs) {
    void* after = AddVectoredExceptionHandler(0, openThePage);
    volatile uint8_t* elsewhere = inaccessiblePage();
    EXPECT_EQ(elsewhere[5], 0);
    EXPECT_EQ(faultSeenAfterUs, reinterpret_cast<uintptr_t>(elsewhere + 5));
    EXPECT_EQ(accessCount, 0);
    RemoveVectoredExceptionHandler(after);
    VirtualFree(const_cast<uint8_t*>(elsewhere), 0, MEM_RELEASE);
}

LONG WINAPI lastChance(EXCEPTION_POINTERS* pointers) {
    std::fprintf(stderr, "unhandled exception %lX\n", pointers->ExceptionRecord->ExceptionCode);
    std::fflush(stderr);
    _exit(3);
}

TEST(FaultServerDeathTest, FaultOutsideTheServedPagesStillCrashes) {
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(lastChance);
            startServing();
            volatile uint8_t* elsewhere = inaccessiblePage();
            elsewhere[1] = 1;
        },
        ::testing::ExitedWithCode(3), "unhandled exception C0000005");
}

}  // namespace
