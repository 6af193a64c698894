// rxlogctl follow on Linux for a whole minute at 115200 baud: a test run's capture as a bench
// engineer makes it, one unbroken stretch of the emulated generator's line.
#include <gtest/gtest.h>

#include "tests/e2e/rxlogctl_fixture.h"

namespace {

TEST_F(RxlogctlTest, FollowCapturesAMinuteWithoutLosingOrDoublingAByte) {
    expectUnbrokenCapture(60, GeneratorLine);
}

}  // namespace
