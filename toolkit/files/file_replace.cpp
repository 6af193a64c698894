#include "toolkit/files/file_replace.h"

#include <string>

#include "toolkit/files/file_system.h"

namespace {

// A file being written, or the reason it could not be.
struct FileWriter {
    std::string path;
    std::string tempName;
    FileHandle file = NoFile;
    int error = 0;
};

void fail(FileWriter& writer) {
    if (writer.error == 0) writer.error = LastFileError();
}

// Tries at a fresh name before the save gives up; only a folder crowded with planted names
// uses more than one.
constexpr int TempNameTries = 100;

// The longest name a folder entry may have on the systems the tools run on (bytes on Linux,
// characters on Windows), and what the temporary name adds to the file's name.
constexpr size_t LongestName = 255;
constexpr size_t TempNameSuffix = 1 + 16 + 4;

// "<name>.<16 random hexadecimal digits>.tmp" beside the file ("SerLog.txt.0123...EF.tmp"): nobody
// can put anything at the name in advance. A name too long to take the suffix is cut first, so
// that any name the file system takes can be saved. Empty, with the system's error set, when
// the system gives no random bytes.
std::string randomTempName(const std::string& path) {
    unsigned char random[8];
    if (!SystemRandomBytes(random, sizeof random)) return {};
    const size_t separator = path.find_last_of(std::string{'/', PathSeparator});
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    std::string name = path.substr(0, nameStart + LongestName - TempNameSuffix) + ".";
    for (unsigned char byte : random) {
        name += "0123456789ABCDEF"[byte >> 4];
        name += "0123456789ABCDEF"[byte & 15];
    }
    return name + ".tmp";
}

// The tools run as root (or as an administrator) on a real board, often in a folder that
// other accounts can write. The rule for the file a save writes: it is always a new file of
// our own. It is created under a name nobody can guess, exclusively (CreateNewFile refuses
// any name that exists, a planted link included, and follows no final link), and a name
// already taken is given up for a fresh one. Nothing planted beside the file can turn the
// save into a write to another file.
void openBeside(FileWriter& writer) {
    for (int tries = 0; tries < TempNameTries; ++tries) {
        writer.tempName = randomTempName(writer.path);
        if (writer.tempName.empty()) break;
        writer.file = CreateNewFile(writer.tempName, writer.path);
        if (writer.file != NoFile || !NameTakenError(LastFileError())) break;
    }
    if (writer.file == NoFile) fail(writer);
}

void writeAll(FileWriter& writer, const char* data, size_t length) {
    if (writer.error == 0 && !WriteToFile(writer.file, data, length)) fail(writer);
}

// What rest holds from where it stands, a block at a time.
void copyRest(FileWriter& writer, FileHandle rest) {
    static constexpr size_t BlockBytes = 64 * 1024;
    std::string block(BlockBytes, '\0');
    while (writer.error == 0) {
        const int64_t got = ReadFromFile(rest, block.data(), block.size());
        if (got < 0) fail(writer);
        if (got <= 0) return;
        writeAll(writer, block.data(), static_cast<size_t>(got));
    }
}

// Makes the new file whole on disk and puts it in place of the old one. PutFileInPlace
// replaces the entry at the file's name itself, whatever it is: a link planted there is
// replaced, and the file it points at is never written.
void finish(FileWriter& writer) {
    if (writer.file == NoFile) return;
    if (writer.error == 0 && !FlushFileToDisk(writer.file)) fail(writer);
    if (!CloseFile(writer.file)) fail(writer);
    if (writer.error == 0 && !PutFileInPlace(writer.tempName, writer.path)) fail(writer);
    if (writer.error != 0) RemoveFile(writer.tempName);
}

}  // namespace

int ReplaceFileWhole(const std::string& path, const std::string& bytes, FileHandle rest) {
    FileWriter writer;
    writer.path = path;
    openBeside(writer);
    writeAll(writer, bytes.data(), bytes.size());
    if (rest != NoFile) {
        copyRest(writer, rest);
        CloseFile(rest);
    }
    finish(writer);
    return writer.error;
}

std::string FileNotSavedText(const std::string& name, int error) {
    return FileNotSavedText(name, FileErrorText(error));
}

std::string FileNotSavedText(const std::string& name, const std::string& reason) {
    return name + " not saved: " + reason;
}
