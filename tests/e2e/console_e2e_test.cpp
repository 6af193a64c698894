// The console's back end in a real terminal, on Linux's terminal and on Windows' console under
// Wine alike (platform_test.h): console_check runs in tmux and the tests type keys, read the
// pane and end the program, the screen given back each time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/console_check_fixture.h"

namespace {

// Drives console_check through its terminal session and judges it by what the pane shows. One test
// sends a table of keys and waits for the line the program prints after each entry, another reads
// the start screen cell by cell, and a parameterised one compares ways of ending. Each test calls
// startCheck first, since keys and cells mean nothing until the whole screen is drawn, and ends
// through expectEndedAndGivenBack.
struct TypedKey {
    std::vector<std::string> keyNames;  // tmux key names, or
    std::string text;                   // literal text
    // The expected byte values in decimal, joined by commas as byteValues prints them, with one
    // element for each key the program should receive: "hi" has two, the UTF-8 pair for é only
    // one.
    std::vector<std::string> keyStrings;
};

// The keypad's keys give the characters on them; Home and End are also sent as xterm sends
// them. (Keypad Enter: console_linux_e2e_test.cpp.)
TEST_F(ConsoleCheckTest, KeysArriveAsTheirKeyStrings) {
    startCheck();
    const TypedKey typed[] = {
        {{"Up"}, "", {"255,72"}},       {{"C-PageDown"}, "", {"255,118"}},
        {{"S-F3"}, "", {"255,86"}},     {{"F11"}, "", {"255,133"}},
        {{"BTab"}, "", {"255,15"}},     {{"M-a"}, "", {"255,30"}},
        {{"C-a"}, "", {"1"}},           {{"Escape"}, "", {"27"}},
        {{"C-Home"}, "", {"255,119"}},  {{}, "\x1b[H", {"255,71"}},
        {{}, "\x1b[F", {"255,79"}},     {{"Enter"}, "", {"13"}},
        {{"BSpace"}, "", {"8"}},        {{"Delete"}, "", {"255,83"}},
        {{"C-Right"}, "", {"255,116"}}, {{}, "hi", {"104", "105"}},
        {{}, "\xc3\xa9", {"130"}},      {{"C-j"}, "", {"10"}},
        {{"KP5"}, "", {"53"}},          {{"KP*"}, "", {"42"}},
    };
    // Running total of keys received, not of table entries. It must match the program's own
    // counter, so a lost or extra key makes the wait below fail.
    int count = 0;
    std::string previous = "none";
    for (const TypedKey& key : typed) {
        if (key.keyNames.empty())
            session->sendText(key.text);
        else
            session->sendKeys(key.keyNames);
        count += static_cast<int>(key.keyStrings.size());
        std::string last = key.keyStrings.back();
        // An entry with several keys supplies its own predecessor; otherwise it is the last key of
        // the entry before. After "hi", the 16th entry, the line is "Key 17: 105 after 104", and é
        // then gives "Key 18: 130 after 105".
        std::string before = key.keyStrings.size() > 1 ? key.keyStrings.end()[-2] : previous;
        std::string shown = "Key " + std::to_string(count) + ": " + last + " after " + before;
        ASSERT_TRUE(session->waitForLine(10, shown)) << shown << "\n" << session->text();
        previous = last;
    }
    session->sendKeys({"F10"});
    expectEndedAndGivenBack();
}

TEST_F(ConsoleCheckTest, DrawsGlyphsAndColoursWithoutScrolling) {
    startCheck();
    std::vector<std::vector<TmuxCell>> cells = session->cells();
    // Both sizes are asserted before the fixed indices below are used.
    ASSERT_EQ(cells.size(), 25u);
    ASSERT_EQ(cells[0].size(), 80u);
    std::string box;
    for (int row = 3; row <= 5; ++row) {
        for (int col = 0; col < 12; ++col)
            box += cells[row][col].text;
        box += '\n';
    }
    EXPECT_EQ(box, "╔══════════╗\n║☺♥⌂░▒▓█π±é║\n╚══════════╝\n");
    // Cells count from 0 while the program's printAt counts from 1, so cells[4][5] is row 5,
    // column 6, inside the box.
    EXPECT_EQ(cells[4][5].foreground, TerminalColour::Yellow);
    EXPECT_EQ(cells[4][5].background, TerminalColour::Blue);
    EXPECT_EQ(cells[7][0].foreground, TerminalColour::LightRed);
    EXPECT_EQ(cells[7][0].background, TerminalColour::Black);
    EXPECT_EQ(cells[7][20].background, TerminalColour::Brown);
    EXPECT_EQ(cells[7][36].foreground, TerminalColour::White);
    EXPECT_EQ(cells[7][36].background, TerminalColour::Green);
    EXPECT_EQ(cells[7][52].foreground, TerminalColour::LightBlue);
    EXPECT_EQ(cells[7][52].background, TerminalColour::LightGrey);
    EXPECT_EQ(cells[0][0].text, "C");  // the title is still on top
    EXPECT_EQ(cells[24][79].text, "*");
    TmuxCursor cursor = session->cursor();
    if (drawsOnTheAlternateScreen()) {
        EXPECT_TRUE(cursor.alternateScreen);
    }
    EXPECT_TRUE(cursor.visible);
    // The cursor counts from 1, unlike the cells: this is where drawScreen's last consoleLocate
    // put it.
    EXPECT_EQ(cursor.row, 10);
    EXPECT_EQ(cursor.column, 1);
    session->sendKeys({"F10"});
    expectEndedAndGivenBack();
}

struct WayOut {
    const char* name;
    std::vector<std::string> keys;
    // Whether the quit handler must have left its mark: Ctrl+C runs it, the program's own
    // consoleExit on F10 does not.
    bool quitHandler;
};

class WaysOutTest : public ConsoleCheckTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOutTest, LeaveTheTerminalAsItWas) {
    startCheck();
    // Taken while the program still runs, so its end can be checked afterwards.
    int pid = session->programPid();
    session->sendKeys(GetParam().keys);
    expectEndedAndGivenBack();
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(quitHandlerRan(), GetParam().quitHandler);
}

// The names become part of the test names, where GoogleTest wants them unique and without spaces.
INSTANTIATE_TEST_SUITE_P(ConsoleCheck, WaysOutTest,
                         ::testing::Values(WayOut{"NormalEnd", {"F10"}, false},
                                           WayOut{"CtrlC", {"C-c"}, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
