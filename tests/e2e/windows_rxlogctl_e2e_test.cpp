// rxlogctl.exe's ways that are Windows' own, under Wine on our emulator DLL: names beyond
// ASCII as typed in the arguments and the lock directory (the shell hands Wine UTF-8, Wine
// hands the program UTF-16), and names the console's code page cannot spell. What rxlogctl
// does alike on both platforms is in rxlogctl_e2e_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/rxlogctl_fixture.h"

namespace {

namespace fs = std::filesystem;

using WindowsRxlogctlTest = RxlogctlTest;

// A name typed with a letter beyond ASCII names exactly that file, in the arguments and in
// RXLOG_LOCK_DIR alike, and the JSON names it in UTF-8.
TEST_F(WindowsRxlogctlTest, NamesAreTakenAsTyped) {
    CtlRun run = runCtl("--json save caf\xc3\xa9.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(path("work/caf\xc3\xa9.log")).size(), 8243u);
    EXPECT_EQ(std::distance(fs::directory_iterator(path("work")), fs::directory_iterator()), 1);
    EXPECT_NE(run.out.find("\\\\work\\\\caf\xc3\xa9.log\",\"bytes\":8243,"), std::string::npos)
        << run.out;

    // A new name the tools cannot spell is refused before anything is done.
    run = runCtl("save \xe6\x97\xa5.log");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "rxlogctl: '?.log' has a character that code page 437 lacks\n"
              "Try 'rxlogctl --help'.\n");

    fs::create_directory(path("verrou-\xc3\xa9"));
    run = runCtl("status", "RXLOG_LOCK_DIR=" + shellQuote(windowsPath(path("verrou-\xc3\xa9"))));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(path("verrou-\xc3\xa9/rxlog-board-1172-5680.lock")));
}

}  // namespace
