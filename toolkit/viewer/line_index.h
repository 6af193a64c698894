#pragma once
// Where the lines of a text file start and how long they are as the viewer shows them,
// found in one pass over the file that holds no more than the block being looked at: a
// file of any size, a line as long as the whole file included, is indexed in bounded
// memory, and a line's bytes are read only when it is shown or searched.
//
// A line ends at a line feed; a carriage return just before it goes with it, one anywhere
// else stays in the line. A line's length leaves out its line end and its trailing blanks
// (byte 32). The last line counts when it holds any byte, even without a line feed.
#include <cstdint>
#include <vector>

#include "toolkit/files/file_bytes.h"

struct LineIndex {
    // Lines numbered from 1: line k starts at starts[k] and is lengths[k] bytes long.
    std::vector<int64_t> starts;
    std::vector<int64_t> lengths;
    int64_t longest = 0;

    int count() const { return static_cast<int>(starts.size()) - 1; }
};

// The first maxLines lines of the file; the rest of the file is not looked at.
LineIndex indexLines(FileBytes& file, int maxLines);
