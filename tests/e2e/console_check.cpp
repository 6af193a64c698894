// A small program on the console's real terminal back end for the end-to-end tests. It
// shows every key it receives as the byte values of its key string with the key before
// it ("Key 3: 255,118 after 27"),
// draws code page 437 glyphs in a box and a few colour samples, ends through consoleExit
// on F10 and crashes on F12. With a file name as argument, its quit handler writes
// "quit handler ran" into that file.
#include <fstream>
#include <string>

#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/system_console.h"

namespace {

const std::string KeyF12{"\xFF\x86"};
std::string quitMarkPath;

void noteQuit() {
    if (!quitMarkPath.empty()) std::ofstream(quitMarkPath) << "quit handler ran\n";
}

std::string byteValues(const std::string& key) {
    std::string values;
    for (char byte : key) {
        if (!values.empty()) values += ',';
        values += std::to_string(static_cast<uint8_t>(byte));
    }
    return values;
}

void printAt(int row, int column, int foreground, int background, const std::string& text) {
    consoleColor(foreground, background);
    consoleLocate(row, column);
    consolePrint(text);
}

void drawScreen() {
    consoleColor(7, 0);
    consoleClear();
    printAt(1, 1, 15, 0, "Console check");
    printAt(2, 1, 7, 0, "F10 ends, F12 crashes; every other key is shown below");
    // A double-line box around a smiley, a heart, the house, the shades, a full block,
    // pi, plus-minus and e acute: yellow on blue.
    const std::string line(10, '\xCD');
    printAt(4, 1, 14, 1, "\xC9" + line + "\xBB");
    printAt(5, 1, 14, 1, "\xBA\x01\x03\x7F\xB0\xB1\xB2\xDB\xE3\xF1\x82\xBA");
    printAt(6, 1, 14, 1, "\xC8" + line + "\xBC");
    printAt(8, 1, 12, 0, "light red on black");
    printAt(8, 21, 0, 6, "black on brown");
    printAt(8, 37, 15, 2, "white on green");
    printAt(8, 53, 9, 7, "light blue on light grey");
    // The whole bottom row, bottom-right cell included: the screen must not scroll.
    printAt(25, 1, 7, 0, std::string(79, '-') + "*");
    consoleLocate(10, 1, 1);
}

// The key and the one before it, so that keys arriving together can be told apart.
void showKey(int count, const std::string& key, const std::string& previous) {
    printAt(10, 1, 7, 0,
            "Key " + std::to_string(count) + ": " + byteValues(key) + " after " +
                (previous.empty() ? "none" : byteValues(previous)) + std::string(20, ' '));
    consoleLocate(10, 1);
}

[[noreturn]] void crash() {
    volatile int* volatile nowhere = reinterpret_cast<volatile int*>(8);
    *nowhere = 1;
    __builtin_trap();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) quitMarkPath = argv[1];
    consoleSetSize(80, 25);
    SystemConsoleOpen("console_check");
    consoleSetQuitHandler(noteQuit);
    drawScreen();
    std::string key;
    std::string previous;
    for (int count = 1;; ++count) {
        WaitKey(key);
        if (key == KeyF10) {
            consoleColor(7, 0);
            consoleClear();
            consoleExit(0);
        }
        if (key == KeyF12) crash();
        showKey(count, key, previous);
        previous = key;
    }
}
