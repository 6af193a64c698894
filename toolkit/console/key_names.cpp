/*
 * Builds waits for a key, and a flush of the queue, from repeated consoleInkey calls.
 */
#include "toolkit/console/key_names.h"

#include <utility>

#include "toolkit/console/console.h"
#include "toolkit/text/letter_case.h"

namespace {
constexpr int WaitPauseMs = 10;
constexpr int PauseLookMs = 500;
}  // namespace

std::string KeyUpper(std::string key) {
    return AsciiUpper(std::move(key));
}

void WaitKey(std::string& key) {
    do {
        consoleSleep(WaitPauseMs);
        key = consoleInkey();
    } while (key.empty());
}

void FlushKeys() {
    while (!consoleInkey().empty()) {
    }
}

void WaitKeyDiscard() {
    std::string key;
    WaitKey(key);
    // Drops at most one further key; others stay queued.
    consoleInkey();
}

void PauseOnKey() {
    consoleSleep(PauseLookMs);
    std::string key = consoleInkey();
    // No key, or Esc, lets the caller run on; another key holds it until the next one.
    if (key.empty() || key == KeyEsc) return;
    WaitKey(key);
}
