// rxlog's ways that are Linux's own: a process's file size limit, and the sysfs back end that
// finds no board on a machine without one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/rxlog_fixture.h"

namespace {

TEST_F(RxlogTest, SaveBeyondTheFileSizeLimitKeepsThePreviousLog) {
    std::string previous = "Serial Line Log of an earlier run\r\n" + std::string(8192, 'p');
    writeFile(toolPath("SerLog.txt"), previous);
    startAtMenu();
    enterMode("5");
    // 4 KiB from now on: the header fits, the log bytes do not. (The limit also cuts the
    // emulator's trace short, so the menu shows whether the mode came back.)
    std::string limit = "prlimit --fsize=4096 --pid " + std::to_string(session->programPid());
    ASSERT_EQ(std::system(limit.c_str()), 0);
    session->sendText("s");
    ASSERT_TRUE(session->waitForText("SerLog.txt not saved: File too large")) << session->text();
    EXPECT_EQ(readFile(toolPath("SerLog.txt")), previous);
    session->sendText("x");
    ASSERT_TRUE(session->waitForLine(5, " <M> Mode Register........: 5")) << session->text();
    ASSERT_TRUE(session->waitUntil([&] { return session->line(24).empty(); }));
    session->sendText("q");
    expectEndedAndRestored();
}

// This machine has no board: the open fails as any start-up failure does, and the library,
// closed, has logged what it looked for.
TEST_F(RxlogTest, FailedOpenClosesTheLibraryAndLogsWhatItLookedFor) {
    start("PCIACCESS_BACKEND=sysfs");
    ASSERT_TRUE(session->waitForLine(1, "Cannot Open Selected Device")) << session->text();
    EXPECT_EQ(session->line(2),
              "no PCI device with vendor 1172 and device 5680 under /sys/bus/pci/devices");
    EXPECT_EQ(session->line(3), "");
    EXPECT_FALSE(session->waitUntil([&] { return session->commandStatus() >= 0; }, 1000))
        << "waits for a key";
    session->sendText("k");
    expectEndedAndRestored();
    std::string log = readFile(toolPath("PCIAccessDll.log"));
    EXPECT_NE(log.find("1172"), std::string::npos) << log;
    EXPECT_NE(log.find("5680"), std::string::npos) << log;
}

}  // namespace
