// rxlog and the terminal it runs in: a terminal too small for the screen (80 x 24, which
// tmux does not grow when asked), and the start-up failure lines, which stay readable once
// the tool has ended, however the wait after them ends.
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/rxlog_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string EnlargeRequest = "Please enlarge the terminal to 80 x 25 (it is 80 x 24)";

// While the screen cannot be shown, keys reach no screen: R, S, Z and Q do nothing on the
// board or the disk, and none of them acts once the terminal is large enough. Ctrl+C still
// ends the tool cleanly, the board released.
TEST_F(RxlogTest, KeysTypedWhileTheScreenDoesNotFitReachNoScreen) {
    start("", 80, 24);
    ASSERT_TRUE(session->waitForText(EnlargeRequest)) << session->text();
    const int pid = session->programPid();
    // Started up: the first menu pass has read the mode register and waits for a key.
    ASSERT_TRUE(session->waitUntil([&] {
        std::vector<std::string> lines = trace();
        return lines.size() >= 2 && lines.end()[-2] == "W 1B351 3A" &&
               lines.back().rfind("R 1B350 ", 0) == 0;
    }));
    const std::vector<std::string> started = trace();
    session->sendText("rszq");
    EXPECT_FALSE(session->waitUntil(
        [&] {
            return trace() != started || fs::exists(toolPath("SerLog.txt")) || processGone(pid);
        },
        1000))
        << "a key reached the menu";

    session->resize(80, 25);
    ASSERT_TRUE(session->waitForLine(1, RxlogMenuRows[0])) << session->text();
    EXPECT_EQ(session->line(6), RxlogMenuRows[5]);
    EXPECT_EQ(trace(), started);
    EXPECT_FALSE(processGone(pid));

    session->resize(80, 24);
    ASSERT_TRUE(session->waitForText(EnlargeRequest)) << session->text();
    session->sendKeys({"C-c"});
    expectEndedAndRestored();
    expectTraceEndsWithTheBoardReleased();
    EXPECT_FALSE(fs::exists(toolPath("SerLog.txt")));
}

struct FailureEnding {
    const char* name;
    const char* environment;  // the emulator's failure, or none: no library beside the tool
    const char* line;
    int signal;       // sent to the tool, or
    const char* key;  // typed on its terminal
};

class RxlogFailureEndingTest : public RxlogTest,
                               public ::testing::WithParamInterface<FailureEnding> {};

// The failure line shows on the screen while the tool waits, and is still there in the
// terminal after it has ended. A key, Ctrl+C, kill and a hang-up all end the wait with the
// library closed, once the tool had bound it.
TEST_P(RxlogFailureEndingTest, TheLineStaysAndTheLibraryIsClosed) {
    const FailureEnding& c = GetParam();
    const bool bound = c.environment != nullptr;
    if (!bound) fs::remove(toolPath("libPCIAccessDll.so"));
    start(bound ? c.environment : "");
    ASSERT_TRUE(session->waitForLine(1, c.line)) << session->text();
    EXPECT_TRUE(session->cursor().alternateScreen);
    if (c.signal != 0)
        ASSERT_EQ(kill(session->programPid(), c.signal), 0);
    else
        session->sendKeys({c.key});
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    EXPECT_FALSE(session->cursor().alternateScreen);
    EXPECT_EQ(session->line(1), c.line) << session->text();
    expectEndedAndRestored();
    if (bound) {
        EXPECT_EQ(trace().back(), "CALL Close -> 0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RxlogFailureEndingTest,
    ::testing::Values(
        FailureEnding{"OpenKey", "PCIACCESS_EMU_FAIL=open", "Cannot Open Selected Device", 0, "k"},
        FailureEnding{"OpenCtrlC", "PCIACCESS_EMU_FAIL=open", "Cannot Open Selected Device", 0,
                      "C-c"},
        FailureEnding{"OpenSIGTERM", "PCIACCESS_EMU_FAIL=open", "Cannot Open Selected Device",
                      SIGTERM, nullptr},
        FailureEnding{"OpenSIGHUP", "PCIACCESS_EMU_FAIL=open", "Cannot Open Selected Device",
                      SIGHUP, nullptr},
        FailureEnding{"MapKey", "PCIACCESS_EMU_FAIL=map", "Cannot Map Memory", 0, "k"},
        FailureEnding{"MapSIGTERM", "PCIACCESS_EMU_FAIL=map", "Cannot Map Memory", SIGTERM,
                      nullptr},
        FailureEnding{"NoLibraryKey", nullptr, "InitPcieDllAccess failed - invalid dll handle", 0,
                      "k"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
