// Linked into every unit-test program: each test must leave the process as it found it, its
// working directory and the tool's program directory. ctest runs every test in a process of
// its own, but the Valgrind run executes each program whole, where a test that left either
// changed (or removed) would change the tests after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "toolkit/files/program_directory.h"

namespace {

std::string workingDirectory() {
    char* path = getcwd(nullptr, 0);  // fails once the directory has been removed
    std::string text = path ? path : "(a removed directory)";
    std::free(path);
    return text;
}

class ProcessStateCheck : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        workingBefore = workingDirectory();
        programBefore = ProgramDirectory();
    }
    // A failure raised here counts against the test that just ended.
    void OnTestEnd(const ::testing::TestInfo&) override {
        EXPECT_EQ(workingDirectory(), workingBefore)
            << "the test did not put the working directory back";
        EXPECT_EQ(ProgramDirectory(), programBefore)
            << "the test did not put the program directory back";
    }

    std::string workingBefore;
    std::string programBefore;
};

[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateCheck);
    return true;
}();

}  // namespace
