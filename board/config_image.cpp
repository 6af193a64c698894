#include "board/config_image.h"

#include <algorithm>

#include "board/access_binding.h"
#include "board/board_memory.h"
#include "board/board_open.h"
#include "toolkit/console/screen_helpers.h"
#include "toolkit/files/file_replace.h"
#include "toolkit/files/file_system.h"
#include "toolkit/files/program_directory.h"

namespace {

constexpr int32_t ConfigBytes = 256;
constexpr int32_t DeviceIdOffset = 2;
constexpr int32_t ReadConfig = -1;
constexpr int32_t WriteConfig = 0;

// The image file, opened without truncation (for reading alone when loading, so a file the
// user may only read loads too); created when missing.
FileHandle openImageFile(const std::string& name, bool writing) {
    ChangeToProgramDirectory();
    return OpenOrCreateFile(name, writing);
}

// Reads the image from the start of the file; returns how many bytes came before the end of
// the file or a failure.
size_t readImage(FileHandle file) {
    size_t filled = 0;
    while (filled < configImage.size()) {
        const int64_t n =
            ReadFromFile(file, configImage.data() + filled, configImage.size() - filled);
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    return filled;
}

// What the file holds after the image's 256 bytes, which the save keeps. 0, or the system's
// error.
int readTail(FileHandle file, std::string& tail) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const int64_t n = ReadFromFile(file, buffer, sizeof buffer);
        if (n < 0) return LastFileError();
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    if (bytes.size() > configImage.size()) tail = bytes.substr(configImage.size());
    return 0;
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

// The image goes over the start of the file as a whole new file put in its place, so a save
// that fails (a full disk) keeps the previous file and says why.
void SaveConfigImageFile(const std::string& name) {
    const FileHandle file = openImageFile(name, true);
    if (file == NoFile) return;
    std::string tail;
    int error = readTail(file, tail);
    CloseFile(file);
    if (error == 0)
        error = ReplaceFileWhole(name, std::string(configImage.begin(), configImage.end()) + tail);
    if (error != 0) {
        std::string message = FileNotSavedText(name, error);
        ErrorAlert(message);
    }
}

void LoadConfigImageFile(const std::string& name) {
    const FileHandle file = openImageFile(name, false);
    if (file == NoFile) return;
    const size_t filled = readImage(file);
    std::fill(configImage.begin() + static_cast<std::ptrdiff_t>(filled), configImage.end(), 0);
    CloseFile(file);
}

void ReadBoardBytes(int32_t offset, int32_t length, uint8_t* destination) {
    for (int32_t i = 0; i < length; ++i)
        destination[i] = BoardLoad8(static_cast<uint32_t>(offset) + static_cast<uint32_t>(i));
}

void WriteBoardBytes(int32_t offset, int32_t length, const uint8_t* source) {
    for (int32_t i = 0; i < length; ++i)
        BoardStore8(static_cast<uint32_t>(offset) + static_cast<uint32_t>(i), source[i]);
}
