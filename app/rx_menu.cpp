#include "app/rx_menu.h"

#include "app/log_file.h"
#include "app/rx_window.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/line_editor.h"
#include "toolkit/console/screen_helpers.h"
#include "toolkit/files/file_replace.h"
#include "toolkit/files/program_directory.h"
#include "toolkit/viewer/text_viewer.h"

std::string baudText = "???";

namespace {

const char* const ModePrompt = "Mode Register (hexa 0=Kq 1=TB20K 2=K38 3=TB20S 4=WRD 5=PC461)";

}  // namespace

void SaveLog(uint8_t mode) {
    LogCapture capture = ReadOutLog(mode);
    ChangeToProgramDirectory();
    int error = ReplaceLogFile(LogFileName, capture.bytes);
    if (error != 0) {
        std::string message = FileNotSavedText(LogFileName, error);
        ErrorAlert(message);
    }
}

void DrawRxMenu(uint16_t countWord, uint8_t mode) {
    consoleClear();
    const std::string rows[] = {
        "Q5V Rx Logging Menu",
        "--------------------",
        "",
        " <B> Select Baud Rate.....: " + baudText,
        " <M> Mode Register........: " + ModeText(mode),
        " <R> WrCnt -> RdCnt.......: " + CountText(countWord),
        "",
        " <Z> Reset Write Counter",
        " <S> Save Log",
        " <V> View Log",
        "",
    };
    // Each row stays one row: a long baud entry is cut at the screen's edge (the text kept,
    // and written, is the whole entry), and a row that fills the width is not followed by a
    // line end, which would wrap onto the next.
    int screenRow = 1;
    for (const std::string& row : rows) {
        consoleLocate(screenRow++, 1, -1);
        consolePrint(row.substr(0, ConsoleMaxColumns), false);
    }
    consoleLocate(22, 1, -1);
}

bool RxMenuPass() {
    uint16_t countWord = ReadCountWord();
    uint8_t mode = ReadMode();
    DrawRxMenu(countWord, mode);
    std::string key;
    WaitKey(key);
    key = KeyUpper(key);
    if (key == "B") {
        baudText = consoleInput("Select Baud Rate", true);
        SetBaudRate(baudText);
    } else if (key == "M") {
        SetMode(consoleInput(ModePrompt, true));
    } else if (key == "R") {
        CopyWriteToRead(mode);
    } else if (key == "Z") {
        ResetWriteCounter();
    } else if (key == "S") {
        SaveLog(mode);
    } else if (key == "V") {
        ViewTextFile(LogFileName);
    } else if (key == "Q" || key == KeyEsc) {
        return false;
    }
    return true;
}
