#include "app/boardtool/board_menu.h"

#include <cstdio>
#include <string>

#include "board/board_open.h"
#include "board/config_image.h"
#include "board/dump_screens.h"
#include "toolkit/console/console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/screen_helpers.h"
#include "toolkit/files/file_system.h"
#include "toolkit/select/selector.h"

namespace {

const char* const ImageExtension = "img";
constexpr int SaveMode = 1;
constexpr int OpenMode = 0;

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

// The image file chosen in the file selector, as a full path: the selector's answer is
// relative to the directory it leaves current, while the image routines resolve relative
// names beside the executable. Empty when the user backed out, or when that directory was
// removed before its path could be known.
std::string chooseImageFile(const std::string& title, const std::string& help, int mode) {
    std::string message;
    std::string result;
    std::string key;
    int clearFirst = 1;
    SelectFile(title, help, message, ImageExtension, result, mode, key, clearFirst);
    if (result.empty()) return {};
    // Empty when there is no path to make: the current directory was removed meanwhile.
    return FullPath(result);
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
    } else if (key == "S") {
        const std::string name = chooseImageFile(
            "Save Config Image", "<Ins> New File   <Enter> Overwrite   <Esc> Back", SaveMode);
        if (!name.empty()) SaveConfigImageFile(name);
    } else if (key == "L") {
        const std::string name =
            chooseImageFile("Load Config Image", "<Enter> Load   <Esc> Back", OpenMode);
        if (!name.empty()) LoadConfigImageFile(name);
    } else if (key == "W") {
        RestoreConfigImage();
    } else if (key == "Q" || key == KeyEsc) {
        return false;
    }
    return true;
}
