#pragma once
// A scratch directory for a test: made fresh, made the current directory, and removed with
// everything in it afterwards, when the directory the test started in is current again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scratch_directory.h"

class ScratchDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        started = std::filesystem::current_path();
        scratch = makeScratchDirectory("rxlog-select-").string();
        std::filesystem::current_path(scratch);
    }
    void TearDown() override {
        std::filesystem::current_path(started);
        std::filesystem::remove_all(scratch);
    }

    // Paths are relative to the current directory unless they are full paths.
    static void makeFile(const std::string& name) {
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(file.good()) << name;
    }
    static void makeDir(const std::string& name) {
        ASSERT_TRUE(std::filesystem::create_directory(name)) << name;
    }

    std::filesystem::path started;
    std::string scratch;
};
