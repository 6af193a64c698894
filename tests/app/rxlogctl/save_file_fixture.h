#pragma once
// What the tests of save FILE share on both systems: the emulated board with mode 4 set and
// its accesses so far forgotten, its folder, and the names a folder holds (to show that a
// refused save wrote nothing).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/rx_window.h"
#include "tests/board/emulated_board.h"

inline std::set<std::string> namesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

class SaveFileFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        emulatedBoardOpen();
        dir = emulatedBoardDirectory();
        SetMode("4");
        emulatedBoardAccesses();
    }
    void TearDown() override { emulatedBoardClose(); }

    std::filesystem::path dir;
};
