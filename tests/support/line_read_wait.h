#pragma once
// For tests that feed the emulated board's live line through a pseudo-terminal: waiting until
// the emulator's reader has taken what was sent.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Waits until the line's input queue is empty (the emulator has read all that was sent), and
// a little longer for the emulator to take it in.
inline void waitUntilLineRead(const char* line) {
    int reader = open(line, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int waiting = 0;
    for (int i = 0; i < 400 && ioctl(reader, FIONREAD, &waiting) == 0 && waiting > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    close(reader);
    EXPECT_EQ(waiting, 0) << "the emulator did not read the line";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
