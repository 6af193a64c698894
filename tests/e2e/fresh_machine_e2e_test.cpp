// `make run` the way a new user meets it: in a fresh clone of the repository, on a machine
// that has the compiler, CMake, Ninja and make but none of the packages only the tests use
// (GoogleTest, Google Benchmark, the clang runtime; without_test_packages.sh hides them in a
// private mount namespace). The tool must build, show its menu and end on Q.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/tmux_session.h"

namespace {

const std::string SourceDirectory = SOURCE_DIR;
const std::string Menu = "Q5V Rx Logging Menu";
constexpr int BuildTimeoutMs = 15 * 60 * 1000;

TEST(FreshMachineTest, MakeRunBuildsAndStartsTheToolWithoutTheTestPackages) {
    if (geteuid() != 0)
        GTEST_SKIP() << "hiding the test-only packages needs root (a private mount namespace), "
                        "so make run on a fresh machine is not tried";
    const std::string directory = makeTestDirectory();
    const std::string clone = directory + "/clone";
    const std::string cloneCommand = "git -c safe.directory='*' clone --quiet " +
                                     shellQuote(SourceDirectory) + " " + shellQuote(clone);
    ASSERT_EQ(std::system(cloneCommand.c_str()), 0) << cloneCommand;
    {
        TmuxSession session(
            "cd " + shellQuote(clone) + " && unshare -m sh " +
                shellQuote(SourceDirectory + "/tests/e2e/without_test_packages.sh") + " make run",
            ":");
        const bool shown = session.waitUntil(
            [&] { return session.line(1) == Menu || session.commandStatus() != -1; },
            BuildTimeoutMs);
        ASSERT_TRUE(shown && session.line(1) == Menu)
            << "status " << session.commandStatus() << "\n"
            << session.text();
        session.sendText("q");
        ASSERT_TRUE(session.waitForAfterCommand()) << session.text();
        EXPECT_EQ(session.commandStatus(), 0) << session.text();
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
