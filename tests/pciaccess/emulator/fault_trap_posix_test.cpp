// The fault trap on Linux: SIGSEGV and SIGTRAP handlers that give way to whoever had the
// signals before.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include "tests/pciaccess/emulator/fault_server_fixture.h"
#include "tests/under_valgrind.h"

namespace {

TEST_F(FaultServerTest, StopOpensThePagesAndPutsTheHandlersBack) {
    faultServerStop();
    servedPage[0x70] = 1;
    EXPECT_EQ(servedPage[0x70], 1);
    EXPECT_EQ(accessCount, 0);
    struct sigaction current {};
    sigaction(SIGTRAP, nullptr, &current);
    EXPECT_FALSE(current.sa_flags & SA_SIGINFO) << "the default SIGTRAP action is back";
    startServing();
}

// ---- Faults that are not ours --------------------------------------------------------------
uint8_t* inaccessiblePage() {
    void* page = mmap(nullptr, PageBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<uint8_t*>(page);
}

// Memcheck reports the wild access itself, and under Valgrind a load whose value is not
// used is not made at all.
class FaultServerDeathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (underValgrind()) GTEST_SKIP() << "wild accesses are Valgrind's own business";
    }
};

TEST_F(FaultServerDeathTest, FaultOutsideTheServedPagesStillCrashes) {
    EXPECT_DEATH(
        {
            startServing();
            volatile uint8_t* elsewhere = inaccessiblePage();
            elsewhere[1] = 1;
        },
        "");
}

void previousHandler(int) {
    const char text[] = "previous handler ran\n";
    ssize_t written = write(2, text, sizeof text - 1);
    (void)written;
    _exit(3);
}

TEST_F(FaultServerDeathTest, FaultOutsideGoesToThePreviousHandler) {
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, previousHandler);
            startServing();
            volatile uint8_t* elsewhere = inaccessiblePage();
            (void)elsewhere[2];
        },
        ::testing::ExitedWithCode(3), "previous handler ran");
}

}  // namespace
