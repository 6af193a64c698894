// boardtool: looks at the board through the same toolkit and access library as rxlog: live
// dumps of board memory and configuration space, and the configuration image.
#include "app/boardtool/board_menu.h"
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
    SystemConsoleOpen("boardtool");
    BoardDefaults();
    consoleSetSize(80, 25);
    ChangeToProgramDirectory();
    OpenPcieBoard();
    consoleSetQuitHandler(CloseBoardAndClear);
    while (BoardMenuPass()) {
    }
    CloseBoardAndClear();
    consoleExit(0);
}
