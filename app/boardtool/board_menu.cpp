#include "app/boardtool/board_menu.h"

#include <cstdio>
#include <string>

#include "board/board_open.h"
#include "board/config_image.h"
#include "board/dump_screens.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/screen_helpers.h"

namespace {

constexpr int EntryRow = 15;

// The vendor and device identifiers the image holds (offsets 0..3, low byte first).
std::string imageIdentity() {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X/%02X%02X", configImage[1], configImage[0],
                  configImage[3], configImage[2]);
    return text;
}

void drawMenu() {
    ClearScreen();
    const std::string rows[] = {
        "Board Tool Menu",
        "---------------",
        "",
        " <D> Board Memory Dump",
        " <C> Config Space Dump",
        "",
        " <S> Save Config Image",
        " <L> Load Config Image",
        " <W> Write Config Image to Board",
        " Config Image Vendor/Device: " + imageIdentity(),
        "",
        " <Q> Quit",
    };
    for (const std::string& row : rows)
        consolePrint(row, true);
}

// The image file's name as typed; relative names are kept beside the executable.
std::string askImageFile() {
    consoleLocate(EntryRow, 1, -1);
    return consoleInput("Image File", true);
}

}  // namespace

bool BoardMenuPass() {
    drawMenu();
    std::string key;
    WaitKey(key);
    key = KeyUpper(key);
    if (key == "D") {
        BarDump();
    } else if (key == "C") {
        ConfigSpaceDump();
    } else if (key == "S" || key == "L") {
        const std::string name = askImageFile();
        if (name.empty()) return true;
        if (key == "S")
            SaveConfigImageFile(name);
        else
            LoadConfigImageFile(name);
    } else if (key == "W") {
        RestoreConfigImage();
    } else if (key == "Q" || key == KeyEsc) {
        return false;
    }
    return true;
}
