#pragma once
// A scratch directory for a test: made with mkdtemp, made the current directory, and removed
// with everything in it afterwards, when the directory the test started in is current again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class ScratchDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        started = std::filesystem::current_path();
        char pattern[] = "/tmp/rxlog-select-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        ASSERT_EQ(chdir(scratch.c_str()), 0);
    }
    void TearDown() override {
        std::filesystem::current_path(started);
        std::filesystem::remove_all(scratch);
    }

    // Paths are relative to the current directory unless they start with "/".
    static void makeFile(const std::string& name) {
        int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name;
        close(fd);
    }
    static void makeDir(const std::string& name) {
        ASSERT_EQ(mkdir(name.c_str(), 0755), 0) << name;
    }

    std::filesystem::path started;
    std::string scratch;
};
