// rxlog: the bench tool for the board's serial receive logger.
#include "app/rx_menu.h"
#include "app/rx_window.h"
#include "board/board_open.h"
#include "board/board_screen.h"
#include "toolkit/console/console.h"
#include "toolkit/console/system_console.h"
#include "toolkit/files/file_system.h"
#include "toolkit/files/program_directory.h"
#include "toolkit/files/program_start.h"

int main() {
    GuardProgramStart();
    FileSizeLimitFailsWrites();
    SystemConsoleOpen("rxlog");
    BoardDefaults();
    // Set before the loop because RxMenuPass starts by reading the counter and mode registers at
    // this offset.
    rxWindowOffset = 0x350;
    consoleSetSize(80, 25);
    ChangeToProgramDirectory();
    OpenPcieBoard();
    consoleSetQuitHandler(CloseBoardAndClear);
    baudText = "???";
    // Q or Esc makes a pass return false and leads on to closing the board; other keys come round
    // again.
    while (RxMenuPass()) {
    }
    CloseBoardAndClear();
    consoleExit(0);
}
