#include "board/config_image.h"

#include <array>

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

using Image = std::array<uint8_t, ConfigBytes>;

// What an open file that is no ordinary file is refused with.
const char* const NotOrdinaryText = "Not a regular file";

// The last part of a path: the name the user chose in the selector.
std::string shownName(const std::string& name) {
    const size_t separator = name.rfind(PathSeparator);
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

void alert(std::string text) {
    ErrorAlert(text);
}

// Fills bytes from the start of the file up to its size; returns how many bytes came before
// the end of the file, or -1 on a failure.
int64_t readUpTo(FileHandle file, uint8_t* bytes, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        const int64_t n = ReadFromFile(file, bytes + filled, size - filled);
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(filled);
}

// The file at the name itself, read past the image's bytes so that what follows them is
// kept; NoFile when there is nothing of its own to keep there (no file, or a link, which the
// save replaces). The reason a save must not go on, or empty.
FileHandle openOldImage(const std::string& name, std::string& refusal) {
    const FileHandle file = OpenFileItselfForReading(name);
    if (file == NoFile) {
        const int error = LastFileError();
        if (!NoFileOfItsOwnError(error)) refusal = FileErrorText(error);
        return NoFile;
    }
    uint8_t image[ConfigBytes];
    if (!IsOrdinaryFile(file))
        refusal = NotOrdinaryText;
    else if (readUpTo(file, image, sizeof image) < 0)
        refusal = FileErrorText(LastFileError());
    if (refusal.empty()) return file;
    CloseFile(file);
    return NoFile;
}

// The reason a load fails, or empty with the file's first bytes in image and their count in
// filled.
std::string readImageFile(const std::string& name, Image& image, int64_t& filled) {
    const FileHandle file = OpenFileForReading(name);
    if (file == NoFile) return FileErrorText(LastFileError());
    std::string reason;
    if (!IsOrdinaryFile(file)) {
        reason = NotOrdinaryText;
    } else {
        filled = readUpTo(file, image.data(), image.size());
        if (filled < 0) reason = FileErrorText(LastFileError());
    }
    CloseFile(file);
    return reason;
}

}  // namespace

void RestoreConfigImage() {
    uint8_t id[2] = {0, 0};
    pcieDll.ReadWriteConfigSpace(id, 2, DeviceIdOffset, ReadConfig);
    if (id[0] == configImage[2] && id[1] == configImage[3]) {
        // A write the library refuses (an ordinary user's beyond byte 64) says why, as the
        // start-up failures do; the board maker's library gives no reason, and nothing shows.
        if (pcieDll.ReadWriteConfigSpace(configImage.data(), ConfigBytes, 0, WriteConfig) != 0) {
            const std::string reason = AccessFailureReason();
            if (!reason.empty()) alert(reason);
        }
        return;
    }
    std::string text = "Device does not match";
    ErrorAlert(text);
}

// The image goes over the start of the file as a whole new file put in its place, so a save
// that fails (a full disk) keeps the previous file and says why. Only an ordinary file at the
// name itself keeps what follows the image: a link there is replaced, and the file it leads
// to is neither read nor written.
void SaveConfigImageFile(const std::string& name) {
    ChangeToProgramDirectory();
    std::string refusal;
    const FileHandle old = openOldImage(name, refusal);
    if (refusal.empty()) {
        // The old file is closed by the replace, once what follows the image is copied.
        const int error =
            ReplaceFileWhole(name, std::string(configImage.begin(), configImage.end()), old);
        if (error != 0) refusal = FileErrorText(error);
    }
    if (!refusal.empty()) alert(FileNotSavedText(shownName(name), refusal));
}

// The image changes only once the file is read: a failed load leaves it as it was, to be
// written back with W.
void LoadConfigImageFile(const std::string& name) {
    ChangeToProgramDirectory();
    Image image{};
    int64_t filled = 0;
    const std::string reason = readImageFile(name, image, filled);
    if (!reason.empty()) {
        alert(shownName(name) + " not loaded: " + reason);
        return;
    }
    configImage = image;
    if (filled < ConfigBytes) {
        const int64_t zeros = ConfigBytes - filled;
        alert(shownName(name) + " holds " + std::to_string(filled) +
              (filled == 1 ? " byte" : " bytes") + "; the image's other " + std::to_string(zeros) +
              (zeros == 1 ? " is a zero" : " are zeros"));
    }
}

void ReadBoardBytes(int32_t offset, int32_t length, uint8_t* destination) {
    for (int32_t i = 0; i < length; ++i)
        destination[i] = BoardLoad8(static_cast<uint32_t>(offset) + static_cast<uint32_t>(i));
}

void WriteBoardBytes(int32_t offset, int32_t length, const uint8_t* source) {
    for (int32_t i = 0; i < length; ++i)
        BoardStore8(static_cast<uint32_t>(offset) + static_cast<uint32_t>(i), source[i]);
}
