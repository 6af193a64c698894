#pragma once
// The serial source opened by a test, and what it has received.
#include <gtest/gtest.h>

#include <string>

#include "tests/pciaccess/test_files.h"

// Up to max bytes from the open source, as at 115200 baud.
std::string receive(size_t max);

class SerialSourceTest : public ::testing::Test {
  protected:
    void open(const std::string& source);
    void TearDown() override;
    TempDir dir;
};
