/*
 * Prepares an emulated board whose serial line carries every byte value, closes it after each
 * test, and helps tests read files and find what a save left behind.
 */
#include "tests/app/save_log_fixture.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/log_file.h"
#include "app/rx_window.h"
#include "tests/board/emulated_board.h"

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void SaveLogFixture::openWithEveryByte() {
    dir = emulatedBoardDirectory();
    std::string stream;
    for (int i = 0; i < 256; ++i)
        stream += static_cast<char>(i);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // board opens it.
    std::ofstream(dir / "serial.bin", std::ios::binary) << stream;
    emulatedBoardOpen({(dir / "serial.bin").string(), ""});
    logPath = dir / LogFileName;
    SetBaudRate("125000000");
    // At 125000000 baud, 5 ms is 625000 bit times.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ReadCountWord();  // the logger takes in what arrived
    // Drops the accesses made so far, so a test sees only its own.
    emulatedBoardAccesses();
}

void SaveLogFixture::TearDown() {
    emulatedBoardClose();
}

std::vector<std::string> SaveLogFixture::partialFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // Searching back from position 0 tests for a prefix; the added dot leaves out the log
        // itself.
        if (name.rfind(std::string(LogFileName) + ".", 0) == 0) names.push_back(name);
    }
    return names;
}
