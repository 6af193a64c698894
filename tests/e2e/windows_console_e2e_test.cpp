// The console's Windows back end under Wine in a real terminal: console_check.exe shows the
// keys it gets as key strings and draws glyphs and colours; every way it ends gives the
// console back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/windows_tool_fixture.h"

namespace {

constexpr int BlueIndex = 4;      // the terminal's colour index of console blue (1)
constexpr int YellowIndex = 11;   // of console yellow (14)
constexpr int LightRedIndex = 9;  // of console light red (12)

class WindowsConsoleTest : public WindowsToolTest {
  protected:
    WindowsConsoleTest() {
        tool = "console_check.exe";
        library = "none";
    }
    void startCheck() {
        toolArguments = shellQuote(windowsPath(path("quit.txt")));
        start();
        // Wine draws the screen in pieces: the bottom-right cell comes last.
        ASSERT_TRUE(session->waitUntil([&] {
            return session->line(1) == "Console check" && session->cells()[24][79].text == "*";
        })) << session->text();
    }
    // The mark is a text file, with Windows' line end.
    bool quitHandlerRan() const { return readFile(path("quit.txt")) == "quit handler ran\r\n"; }
};

struct TypedKey {
    std::vector<std::string> keyNames;  // tmux key names, or
    std::string text;                   // literal text
    std::string keyString;
};

// The keys as Wine's console makes key events of what tmux sends; Home and End are sent as
// xterm sends them, which Wine knows. (Wine marks no key as one of the cursor block's, so
// Alt with an arrow key is the keypad's Alt+number entry to it: the unit tests show those.)
TEST_F(WindowsConsoleTest, KeysArriveAsTheirKeyStrings) {
    startCheck();
    const TypedKey typed[] = {
        {{"Up"}, "", "255,72"},     {{"C-PageDown"}, "", "255,118"},
        {{"S-F3"}, "", "255,86"},   {{"F11"}, "", "255,133"},
        {{"F12"}, "", ""},          {{"BTab"}, "", "255,15"},
        {{"M-a"}, "", "255,30"},    {{"C-a"}, "", "1"},
        {{"Escape"}, "", "27"},     {{"C-Home"}, "", "255,119"},
        {{}, "\x1b[H", "255,71"},   {{}, "\x1b[F", "255,79"},
        {{"Enter"}, "", "13"},      {{"BSpace"}, "", "8"},
        {{"Delete"}, "", "255,83"}, {{"C-Right"}, "", "255,116"},
        {{}, "h", "104"},           {{}, "\xc3\xa9", "130"},
    };
    int count = 0;
    for (const TypedKey& key : typed) {
        if (key.keyString.empty()) continue;  // F12 would crash the program
        if (key.keyNames.empty())
            session->sendText(key.text);
        else
            session->sendKeys(key.keyNames);
        std::string shown = "Key " + std::to_string(++count) + ": " + key.keyString;
        ASSERT_TRUE(session->waitUntil([&] { return session->line(10).rfind(shown, 0) == 0; }))
            << shown << "\n"
            << session->text();
    }
    session->sendKeys({"F10"});
    expectEndedAndGivenBack();
}

TEST_F(WindowsConsoleTest, DrawsGlyphsAndColoursWithoutScrolling) {
    startCheck();
    std::vector<std::vector<TmuxCell>> cells = session->cells();
    ASSERT_EQ(cells.size(), 25u);
    ASSERT_EQ(cells[0].size(), 80u);
    std::string box;
    for (int row = 3; row <= 5; ++row) {
        for (int col = 0; col < 12; ++col)
            box += cells[row][col].text;
        box += '\n';
    }
    EXPECT_EQ(box, "╔══════════╗\n║☺♥⌂░▒▓█π±é║\n╚══════════╝\n");
    EXPECT_EQ(cells[4][5].foreground, YellowIndex);
    EXPECT_EQ(cells[4][5].background, BlueIndex);
    EXPECT_EQ(cells[7][0].foreground, LightRedIndex);
    EXPECT_EQ(cells[7][20].background, 3);   // brown
    EXPECT_EQ(cells[7][36].foreground, 15);  // white on
    EXPECT_EQ(cells[7][36].background, 2);   // green
    EXPECT_EQ(cells[7][52].foreground, 12);  // light blue on
    EXPECT_EQ(cells[7][52].background, 7);   // light grey
    EXPECT_EQ(cells[0][0].text, "C");        // the title is still on top
    EXPECT_EQ(cells[24][79].text, "*");
    TmuxCursor cursor = session->cursor();
    EXPECT_EQ(cursor.row, 10);
    EXPECT_EQ(cursor.column, 1);
    session->sendKeys({"F10"});
    expectEndedAndGivenBack();
}

TEST_F(WindowsConsoleTest, CtrlCEndsThroughTheQuitHandler) {
    startCheck();
    session->sendKeys({"C-c"});
    expectEndedAndGivenBack();
    EXPECT_TRUE(quitHandlerRan());
}

// A console smaller than the screen shows the request to enlarge it instead, and keys typed
// meanwhile are dropped: F10 does not end the program. (Wine's console keeps the size its pane had
// when it started, so the screen never fits here; Ctrl+C still ends the program.)
TEST_F(WindowsConsoleTest, ASmallConsoleAsksToBeEnlargedAndDropsKeys) {
    toolArguments = shellQuote(windowsPath(path("quit.txt")));
    start("", 60, 20);  // Wine's console takes the pane's size and cannot change it
    ASSERT_TRUE(session->waitForLine(1, "Please enlarge the terminal to 80 x 25 (it is 60 x 20)"))
        << session->text();
    EXPECT_EQ(session->text().find("Console check"), std::string::npos);
    session->sendKeys({"F10"});
    session->sendText("x");
    EXPECT_FALSE(session->waitForAfterCommand(2000)) << "F10 came through: " << session->text();
    session->sendKeys({"C-c"});
    expectEndedAndGivenBack();
    EXPECT_TRUE(quitHandlerRan());
}

// A crash gives the console back before the process goes.
TEST_F(WindowsConsoleTest, ACrashGivesTheConsoleBack) {
    startCheck();
    session->sendKeys({"F12"});
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    EXPECT_NE(session->commandStatus(), 0);
    EXPECT_EQ(consoleAfter(), consoleBefore());
    EXPECT_FALSE(quitHandlerRan());
}

}  // namespace
