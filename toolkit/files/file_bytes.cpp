/*
 * Gives random access to a file through the single block cached in FileBytes. fileBytesOpen fixes
 * the size and empties the cache; from then on fileBytesAt alone touches the stream, and
 * fileBytesRead and fileBytesFind walk forward by calling it until it returns an empty view.
 * Loading another block overwrites the cache, so both copy each view out before asking for the
 * next.
 */
#include "toolkit/files/file_bytes.h"

#include <algorithm>

#include "toolkit/files/file_system.h"

bool fileBytesOpen(const std::string& path, FileBytes& file) {
    file.stream.open(SystemPath(path), std::ios::binary);
    if (!file.stream) return false;
    file.stream.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which becomes size 0, so later reads come back empty.
    file.size = std::max<int64_t>(file.stream.tellg(), 0);
    file.blockStart = -1;
    file.block.clear();
    return true;
}

std::string_view fileBytesAt(FileBytes& file, int64_t offset) {
    if (offset < 0 || offset >= file.size) return {};
    // Offset 70000 falls in the block that starts at 65536, at index 4464.
    const int64_t start = offset / FileBlockBytes * FileBlockBytes;
    if (start != file.blockStart) {
        file.block.resize(static_cast<size_t>(std::min(FileBlockBytes, file.size - start)));
        // A short read leaves failbit set, and seekg would not move until it is cleared.
        file.stream.clear();
        file.stream.seekg(start);
        file.stream.read(file.block.data(), static_cast<std::streamsize>(file.block.size()));
        file.block.resize(static_cast<size_t>(std::max<std::streamsize>(file.stream.gcount(), 0)));
        file.blockStart = start;
    }
    const auto at = static_cast<size_t>(offset - start);
    return at < file.block.size() ? std::string_view(file.block).substr(at) : std::string_view();
}

std::string fileBytesRead(FileBytes& file, int64_t offset, int64_t length) {
    std::string bytes;
    while (length > static_cast<int64_t>(bytes.size())) {
        const std::string_view part =
            fileBytesAt(file, offset + static_cast<int64_t>(bytes.size()));
        if (part.empty()) break;
        bytes += part.substr(0, static_cast<size_t>(length) - bytes.size());
    }
    return bytes;
}

int64_t fileBytesFind(FileBytes& file, const std::string& bytes, int64_t from, int64_t end) {
    end = end < 0 ? file.size : std::min(end, file.size);
    if (bytes.empty()) return -1;
    // An occurrence across the boundary of two blocks is found with the last bytes of the
    // one carried into the next.
    const auto carried = static_cast<int64_t>(bytes.size()) - 1;
    std::string window;  // the file's bytes from windowStart on
    int64_t windowStart = std::max<int64_t>(from, 0);
    for (int64_t next = windowStart; next < end;) {
        // Cutting the view at end keeps a match from running past it.
        const std::string_view block =
            fileBytesAt(file, next).substr(0, static_cast<size_t>(end - next));
        if (block.empty()) break;
        next += static_cast<int64_t>(block.size());
        window += block;
        const size_t at = window.find(bytes);
        if (at != std::string::npos) return windowStart + static_cast<int64_t>(at);
        // For a 4-byte pattern and a first block of 65536 bytes from 0, 3 bytes stay and
        // windowStart becomes 65533.
        const int64_t keep = std::min(carried, static_cast<int64_t>(window.size()));
        windowStart += static_cast<int64_t>(window.size()) - keep;
        window.erase(0, window.size() - static_cast<size_t>(keep));
    }
    return -1;
}
