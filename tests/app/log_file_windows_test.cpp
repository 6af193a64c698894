// The log save on Windows, on our emulator DLL: SerLog.txt beside the tool, and a failure to
// put it in place (another program holding the log, a folder of that name) shown with the
// system's reason while the previous log stays whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/log_file.h"
#include "app/rx_menu.h"
#include "app/rx_window.h"
#include "tests/app/save_log_fixture.h"
#include "tests/board/emulated_board.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/console_colours.h"
#include "toolkit/files/file_system.h"

namespace {

namespace fs = std::filesystem;

class WindowsSaveLogTest : public SaveLogFixture {
  protected:
    void SetUp() override { openWithEveryByte(); }

    // The alert's text for a failure with this error code.
    std::string alertFor(int code) {
        std::string reason = systemErrorText(code);
        return (" SerLog.txt not saved: " + reason).substr(0, 78);  // what the alert row holds
    }
};

TEST_F(WindowsSaveLogTest, WritesTheLogBesideTheTool) {
    SaveLog(0x03);
    std::string file = readFile(logPath);
    ASSERT_EQ(file.size(), 8243u);
    EXPECT_TRUE(std::regex_match(
        file.substr(0, 51),
        std::regex(R"(Serial Line Log \d\d-\d\d-\d{4} \d\d:\d\d:\d\d RdCnt=0/00256\r\n)")))
        << file.substr(0, 51);
    EXPECT_EQ(static_cast<unsigned char>(file[51 + 255]), 255);
    EXPECT_EQ(file.substr(51 + 256), std::string(LogBytes - 256, '\0'));
    EXPECT_EQ(headlessRow(24), std::string(80, ' '));  // a good save shows nothing
    EXPECT_EQ(partialFiles(), std::vector<std::string>{});
}

// Another program holds the log open without letting it be replaced.
TEST_F(WindowsSaveLogTest, ALogHeldOpenElsewhereStaysWholeAndTheReasonIsShown) {
    SaveLog(0x01);
    std::string previous = readFile(logPath);
    ASSERT_EQ(previous.size(), 8243u);
    HANDLE holder = CreateFileW(logPath.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // Windows refuses the replace as a sharing violation, Wine as access denied.
    std::vector<std::string> alerts = {alertFor(ERROR_SHARING_VIOLATION),
                                       alertFor(ERROR_ACCESS_DENIED)};
    emulatedBoardAccesses();
    headlessSetStallLimit(100);
    EXPECT_THROW(SaveLog(0x01), std::runtime_error);  // the alert is still waiting for a key
    CloseHandle(holder);
    std::string shown = headlessText(24, 2, 78);
    EXPECT_TRUE(shown.rfind(alerts[0], 0) == 0 || shown.rfind(alerts[1], 0) == 0) << shown;
    EXPECT_EQ(headlessBg(24, 2), LightRed);
    EXPECT_EQ(headlessFg(24, 2), White);
    EXPECT_EQ(readFile(logPath), previous);
    EXPECT_EQ(emulatedBoardAccesses().back(), "W 1B350 01");
    EXPECT_EQ(partialFiles(), std::vector<std::string>{});
}

TEST_F(WindowsSaveLogTest, AFolderOfTheLogsNameIsReportedAndTheModeRestored) {
    fs::create_directory(logPath);
    std::string alert = alertFor(ERROR_ACCESS_DENIED);
    emulatedBoardAccesses();
    headlessSetStallLimit(100);
    EXPECT_THROW(SaveLog(0x04), std::runtime_error);
    EXPECT_EQ(headlessText(24, 2, static_cast<int>(alert.size())), alert);
    EXPECT_TRUE(fs::is_directory(logPath));
    EXPECT_EQ(emulatedBoardAccesses().back(), "W 1B350 04");
    EXPECT_EQ(partialFiles(), std::vector<std::string>{});
}

}  // namespace
