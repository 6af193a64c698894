// rxlog: the bench tool for the board's serial receive logger.
#include <csignal>

#include "app/rx_menu.h"
#include "app/rx_window.h"
#include "board/board_open.h"
#include "toolkit/console/console.h"
#include "toolkit/console/program_directory.h"
#include "toolkit/console/terminal_console.h"

int main() {
    // A file-size limit must fail the save's write, not kill the tool mid-capture.
    std::signal(SIGXFSZ, SIG_IGN);
    terminalConsoleOpen("rxlog");
    BoardDefaults();
    rxWindowOffset = 0x350;
    consoleSetSize(80, 25);
    ChangeToProgramDirectory();
    OpenPcieBoard();
    consoleSetQuitHandler(CloseBoardAndClear);
    baudText = "???";
    while (RxMenuPass()) {
    }
    CloseBoardAndClear();
    consoleExit(0);
}
