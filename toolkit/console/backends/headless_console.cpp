/*
 * Plays the terminal for the console: scripted keys wait in a queue sorted by virtual arrival
 * time, and a poll hands over those that have come due. Sleeping is what moves the clock, so a
 * loop that polls without sleeping gets no later key. Presents, beeps and palette changes are just
 * recorded. The state is shared by the whole process, so headlessOpen comes first in a test and
 * starts it afresh.
 */
#include "toolkit/console/backends/headless_console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "toolkit/console/console.h"
#include "toolkit/console/keys/key_decoder.h"

namespace {

// A key code, or (code -1) raw terminal input for the key decoder.
struct ScheduledKey {
    int64_t atMs;
    int code;
    std::string input;
};

std::deque<ScheduledKey> scheduled;
KeyDecoder decoder;
int64_t now = 0;
int64_t lastDelivery = 0;
int64_t stallLimit = 10 * 60 * 1000;
int beeps = 0;
int presents = 0;
int palette[16];
std::string shownAfterClose;

int keyCodeOf(const std::string& keyString) {
    auto first = static_cast<uint8_t>(keyString[0]);
    // A lone 255 stays a plain byte; it takes a second byte to make an extended key.
    if (first == 255 && keyString.size() > 1)
        return ConsoleExtendedKey + static_cast<uint8_t>(keyString[1]);
    return first;
}

void schedule(int code, int64_t atMs, const std::string& input = {}) {
    int64_t when = atMs < 0 ? now : atMs;
    auto it = scheduled.end();
    // Stops behind entries of the same time, so keys typed together keep their order. The queue
    // must stay sorted, because headlessPoll looks at the front entry alone.
    while (it != scheduled.begin() && std::prev(it)->atMs > when)
        --it;
    scheduled.insert(it, {when, code, input});
}

void headlessPresent(const ConsoleScreen&) {
    ++presents;
}

// Delivers everything due, in time order; raw input goes through the decoder at the
// time it arrived, so a lone Esc resolves on the virtual clock as on the real one.
void headlessPoll() {
    std::vector<int> keys;
    while (!scheduled.empty() && scheduled.front().atMs <= now) {
        const ScheduledKey& next = scheduled.front();
        // Keys the decoder was still holding back come out before the new arrival, which keeps the
        // order of time.
        keyDecoderTake(decoder, next.atMs, keys);
        if (next.code < 0)
            keyDecoderFeed(decoder, next.input, next.atMs);
        else
            keys.push_back(next.code);
        // next refers to the front entry, so the entry goes last, once its input has been used.
        scheduled.pop_front();
        lastDelivery = now;
    }
    keyDecoderTake(decoder, now, keys);
    for (int key : keys)
        consoleQueueKey(key);
}

int64_t headlessClock() {
    return now;
}

void headlessSleep(int ms) {
    now += ms;
    // A key scheduled for later is no stall, however far off. With a limit of 1000 and the last
    // delivery at 0, the sleep that reaches 1001 throws.
    if (scheduled.empty() && now - lastDelivery > stallLimit)
        throw std::runtime_error("headless console: waiting for a key that will never come");
}

void headlessBeep() {
    ++beeps;
}
void headlessSetPalette(int colour, int red, int green, int blue) {
    palette[colour] = red * 65536 + green * 256 + blue;
}
void headlessClose() {}
void headlessShowAfterClose(const std::string& line) {
    shownAfterClose += line + "\n";
}

const ConsoleCell& cell(int row, int column) {
    return consoleScreen().cells[row - 1][column - 1];
}

}  // namespace

void headlessOpen() {
    scheduled.clear();
    decoder = KeyDecoder{};
    now = 0;
    lastDelivery = 0;
    stallLimit = 10 * 60 * 1000;
    beeps = 0;
    presents = 0;
    // Packed shades are not negative, so -1 can mark a colour that was not set.
    std::fill(std::begin(palette), std::end(palette), -1);
    shownAfterClose.clear();
    consoleUseBackend({headlessPresent, headlessPoll, headlessClock, headlessSleep, headlessBeep,
                       headlessSetPalette, headlessClose, headlessShowAfterClose});
    consoleReset();
}

void headlessKey(const std::string& keyString, int64_t atMs) {
    if (!keyString.empty()) schedule(keyCodeOf(keyString), atMs);
}

void headlessType(const std::string& text, int64_t atMs) {
    for (char ch : text)
        schedule(static_cast<uint8_t>(ch), atMs);
}

void headlessInput(const std::string& bytes, int64_t atMs) {
    if (!bytes.empty()) schedule(-1, atMs, bytes);
}

int64_t headlessNow() {
    return now;
}
int headlessPendingKeys() {
    return static_cast<int>(scheduled.size());
}
int headlessBeeps() {
    return beeps;
}
int headlessPalette(int colour) {
    return palette[colour];
}
int headlessPresents() {
    return presents;
}

std::string headlessRow(int row) {
    return headlessText(row, 1, ConsoleMaxColumns);
}

std::string headlessText(int row, int column, int length) {
    std::string text;
    // Stops at the right edge, so the text can be shorter than length.
    for (int col = column; col < column + length && col <= ConsoleMaxColumns; ++col)
        text += static_cast<char>(cell(row, col).ch);
    return text;
}

int headlessFg(int row, int column) {
    // An attribute is foreground + 16 * background: 30 is foreground 14 on background 1.
    return cell(row, column).attr % 16;
}
int headlessBg(int row, int column) {
    return cell(row, column).attr / 16;
}
int headlessCursorRow() {
    return consoleScreen().cursorRow;
}
int headlessCursorCol() {
    return consoleScreen().cursorCol;
}
bool headlessCursorVisible() {
    return consoleScreen().cursorVisible;
}
void headlessShowScreenAtExit() {
    std::atexit([] {
        for (int row = 1; row <= ConsoleMaxRows; ++row) {
            std::string text = headlessRow(row);
            // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so an empty
            // line is printed.
            std::fprintf(stderr, "%s\n", text.substr(0, text.find_last_not_of(' ') + 1).c_str());
        }
        std::fprintf(stderr, "cursor %d,%d\n", headlessCursorRow(), headlessCursorCol());
    });
}

void headlessShowKeptLinesAtExit() {
    // The string was constructed before this registration, so the handler runs before its
    // destructor.
    std::atexit([] { std::fputs(shownAfterClose.c_str(), stderr); });
}

void headlessSetStallLimit(int64_t ms) {
    stallLimit = ms;
}
