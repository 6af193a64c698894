#include "board/config_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "board/access_binding.h"
#include "board/board_memory.h"
#include "board/board_open.h"
#include "toolkit/console/program_directory.h"
#include "toolkit/console/screen_helpers.h"

namespace {

constexpr int32_t ConfigBytes = 256;
constexpr int32_t DeviceIdOffset = 2;
constexpr int32_t ReadConfig = -1;
constexpr int32_t WriteConfig = 0;

// The image file, opened without truncation (for reading alone when loading, so a file the
// user may only read loads too); created when missing.
int openImageFile(const std::string& name, int access) {
    ChangeToProgramDirectory();
    return open(name.c_str(), access | O_CREAT | O_CLOEXEC, 0666);
}

// Moves the image to or from the start of the file with pwrite or pread; returns how many
// bytes moved before the end of the file or a failure.
template <typename Transfer>
size_t moveImage(int file, Transfer transfer) {
    size_t moved = 0;
    while (moved < configImage.size()) {
        const ssize_t n = transfer(file, configImage.data() + moved, configImage.size() - moved,
                                   static_cast<off_t>(moved));
        if (n <= 0) break;
        moved += static_cast<size_t>(n);
    }
    return moved;
}

}  // namespace

void RestoreConfigImage() {
    uint8_t id[2] = {0, 0};
    pcieDll.ReadWriteConfigSpace(id, 2, DeviceIdOffset, ReadConfig);
    if (id[0] == configImage[2] && id[1] == configImage[3]) {
        pcieDll.ReadWriteConfigSpace(configImage.data(), ConfigBytes, 0, WriteConfig);
        return;
    }
    std::string text = "Device does not match";
    ErrorAlert(text);
}

void SaveConfigImageFile(const std::string& name) {
    const int file = openImageFile(name, O_RDWR);
    if (file < 0) return;
    moveImage(file, pwrite);
    close(file);
}

void LoadConfigImageFile(const std::string& name) {
    const int file = openImageFile(name, O_RDONLY);
    if (file < 0) return;
    const size_t filled = moveImage(file, pread);
    std::fill(configImage.begin() + static_cast<std::ptrdiff_t>(filled), configImage.end(), 0);
    close(file);
}

void ReadBoardBytes(int32_t offset, int32_t length, uint8_t* destination) {
    for (int32_t i = 0; i < length; ++i)
        destination[i] = BoardLoad8(static_cast<uint32_t>(offset) + static_cast<uint32_t>(i));
}

void WriteBoardBytes(int32_t offset, int32_t length, const uint8_t* source) {
    for (int32_t i = 0; i < length; ++i)
        BoardStore8(static_cast<uint32_t>(offset) + static_cast<uint32_t>(i), source[i]);
}
