/*
 * Ties the board's opening and closing to the console.
 */
#include "board/board_screen.h"

#include "toolkit/console/console.h"
#include "toolkit/console/screen_helpers.h"

namespace {

void waitForAKey() {
    consoleSleep(-1);
}

}  // namespace

void BoardDefaults() {
    ScreenHelperDefaults();
    configImage.fill(0);
    // Must be set before OpenPcieBoard, or its failures end with status 1 without waiting.
    startUpFailureWay = {consolePrintKept, waitForAKey, consoleExit, 0};
}

void CloseBoardAndClear() {
    ClosePcieBoard();
    consoleClear();
}
