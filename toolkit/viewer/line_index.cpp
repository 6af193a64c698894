#include "toolkit/viewer/line_index.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The line being looked through: where it starts, and where its shown part ends so far.
struct OpenLine {
    int64_t start = 0;
    int64_t shownEnd = 0;  // just past its last byte that is not a blank
    // The same without that last byte: the shown end when that byte is the carriage return
    // of a line end.
    int64_t shownEndBefore = 0;
    bool endsInReturn = false;  // its last byte so far is a carriage return
};

// Where the last byte that is not a blank lies in bytes, or npos.
size_t lastNotBlank(std::string_view bytes) {
    return bytes.find_last_not_of(' ');
}

// Takes in the bytes of the line at file offset `at`, none of them a line feed.
void extend(OpenLine& line, std::string_view bytes, int64_t at) {
    if (bytes.empty()) return;
    line.endsInReturn = bytes.back() == '\r';
    const size_t last = lastNotBlank(bytes);
    if (last == std::string_view::npos) return;
    const size_t before = last == 0 ? std::string_view::npos : lastNotBlank(bytes.substr(0, last));
    line.shownEndBefore =
        before == std::string_view::npos ? line.shownEnd : at + static_cast<int64_t>(before) + 1;
    line.shownEnd = at + static_cast<int64_t>(last) + 1;
}

void addLine(LineIndex& index, int64_t start, int64_t shownEnd) {
    index.starts.push_back(start);
    index.lengths.push_back(shownEnd - start);
    index.longest = std::max(index.longest, shownEnd - start);
}

}  // namespace

LineIndex indexLines(FileBytes& file, int maxLines) {
    LineIndex index{{0}, {0}, 0};  // numbered from 1
    OpenLine line;
    for (int64_t at = 0; index.count() < maxLines;) {
        const std::string_view block = fileBytesAt(file, at);
        if (block.empty()) break;
        size_t from = 0;
        while (from < block.size() && index.count() < maxLines) {
            const void* feed = std::memchr(block.data() + from, '\n', block.size() - from);
            const size_t end =
                feed ? static_cast<size_t>(static_cast<const char*>(feed) - block.data())
                     : block.size();
            extend(line, block.substr(from, end - from), at + static_cast<int64_t>(from));
            from = end;
            if (!feed) break;
            addLine(index, line.start, line.endsInReturn ? line.shownEndBefore : line.shownEnd);
            const int64_t next = at + static_cast<int64_t>(++from);
            line = OpenLine{next, next, next, false};
        }
        at += static_cast<int64_t>(block.size());
    }
    if (index.count() < maxLines && line.start < file.size)
        addLine(index, line.start, line.shownEnd);
    return index;
}
