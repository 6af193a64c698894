#pragma once
// The serial source opened by a test, and what it has received.
#include <gtest/gtest.h>

#include <string>

#include "tests/pciaccess/test_files.h"

// Up to max bytes from the open source, as at 115200 baud.
std::string receive(size_t max);
// count bytes from the open source, waiting up to a second for a live line's listener to
// pass them on; fewer when they do not come.
std::string receiveSoon(size_t count);

class SerialSourceTest : public ::testing::Test {
  protected:
    void open(const std::string& source);
    void TearDown() override;
    TempDir dir;
};
