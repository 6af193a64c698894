#include "toolkit/console/file_bytes.h"

#include <algorithm>

#include "toolkit/console/file_system.h"

namespace {

// A search reads the file in blocks of this size, carrying the last bytes of one block
// into the next so that an occurrence across their boundary is found.
constexpr int64_t SearchBlock = 65536;

}  // namespace

bool fileBytesOpen(const std::string& path, FileBytes& file) {
    file.stream.open(SystemPath(path), std::ios::binary);
    if (!file.stream) return false;
    file.stream.seekg(0, std::ios::end);
    file.size = std::max<int64_t>(file.stream.tellg(), 0);
    return true;
}

std::string fileBytesRead(FileBytes& file, int64_t offset, int64_t length) {
    length = std::min(length, file.size - offset);
    if (offset < 0 || length <= 0) return {};
    std::string bytes(static_cast<size_t>(length), '\0');
    file.stream.clear();
    file.stream.seekg(offset);
    file.stream.read(bytes.data(), length);
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.stream.gcount(), 0)));
    return bytes;
}

int64_t fileBytesFind(FileBytes& file, const std::string& bytes, int64_t from) {
    if (bytes.empty()) return -1;
    const auto carried = static_cast<int64_t>(bytes.size()) - 1;
    std::string window;  // the file's bytes from windowStart on
    int64_t windowStart = std::max<int64_t>(from, 0);
    for (int64_t next = windowStart; next < file.size;) {
        const std::string block = fileBytesRead(file, next, SearchBlock);
        if (block.empty()) break;
        next += static_cast<int64_t>(block.size());
        window += block;
        const size_t at = window.find(bytes);
        if (at != std::string::npos) return windowStart + static_cast<int64_t>(at);
        const int64_t keep = std::min(carried, static_cast<int64_t>(window.size()));
        windowStart += static_cast<int64_t>(window.size()) - keep;
        window.erase(0, window.size() - static_cast<size_t>(keep));
    }
    return -1;
}
