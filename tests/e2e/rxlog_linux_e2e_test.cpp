// rxlog's ways that are Linux's own: a process's file size limit, the sysfs back end that
// finds no board on a machine without one, and a pseudo-terminal as the board's serial line.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/e2e/rxlog_fixture.h"
#include "tests/support/line_read_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes bytes into the line at 115200 baud, a tenth of a second's worth at a time; false when
// the line stops taking them for a second.
bool sendAtLinePace(int line, const std::string& bytes) {
    constexpr size_t PerTenth = 1152;
    auto next = Clock::now();
    for (size_t sent = 0; sent < bytes.size();) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(100);
        size_t end = std::min(bytes.size(), sent + PerTenth);
        while (sent < end) {
            pollfd writable{line, POLLOUT, 0};
            if (poll(&writable, 1, 1000) != 1) return false;
            ssize_t n = write(line, bytes.data() + sent, end - sent);
            if (n > 0) sent += static_cast<size_t>(n);
        }
    }
    return true;
}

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

// The board captures its line while the tool waits at its menu: nobody presses a key while
// the bytes come, and the writer is never held up.
TEST_F(RxlogTest, IdleMenuCapturesAPseudoTerminalLineAtItsPace) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    startAtMenu(std::string("PCIACCESS_EMU_SERIAL=") + ptsname(master));
    session->sendText("b115200");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(4, " <B> Select Baud Rate.....: 115200")) << session->text();
    session->sendText("z");
    ASSERT_TRUE(waitForTrace({"W 1B351 3B", "W 1B350 02"}));

    std::string bytes;
    for (int i = 0; i < 30000; ++i)
        bytes += static_cast<char>(i * 7 % 251);
    auto start = Clock::now();
    EXPECT_TRUE(sendAtLinePace(master, bytes)) << "the writer was held up";
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3500)) << "30000 bytes take 2.6 s";
    waitUntilLineRead(ptsname(master));

    session->sendText("s");
    ASSERT_TRUE(session->waitForLine(6, " <R> WrCnt -> RdCnt.......: 1/30000")) << session->text();
    std::string log = readFile(toolPath("SerLog.txt"));
    ASSERT_EQ(log.size(), 51u + 8192u);
    EXPECT_EQ(log.substr(36, 15), "RdCnt=1/30000\r\n");
    EXPECT_TRUE(log.substr(51) == bytes.substr(30000 - 8192)) << "the last 8192 bytes sent";
    session->sendText("q");
    expectEndedAndRestored();
    close(master);
}

}  // namespace
