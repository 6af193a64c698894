/*
 * Parses the hex cells on the terminal back into raw bytes, giving all 256 or none.
 */
#include "tests/e2e/dump_grid.h"

#include <cstdlib>

namespace {

constexpr int FirstGridRow = 5;
constexpr int GridRows = 16;
constexpr size_t FirstByteColumn = 4;  // after the row's offset ("00  ")

}  // namespace

std::string dumpGridBytes(TmuxSession& session) {
    std::string bytes;
    for (int row = FirstGridRow; row < FirstGridRow + GridRows; ++row) {
        const std::string line = session.line(row);
        for (size_t cell = 0; cell < 16; ++cell) {
            const size_t at = FirstByteColumn + 3 * cell;
            // The last cell starts at 4 + 3 * 15 = 49, so a full row needs 51 characters.
            if (line.size() < at + 2) return "";
            const std::string digits = line.substr(at, 2);
            char* end = nullptr;
            const long value = std::strtol(digits.c_str(), &end, 16);
            // Both characters must be consumed: a half-drawn "5 " stops strtol after one and voids
            // the whole grid.
            if (end != digits.c_str() + 2) return "";
            bytes += static_cast<char>(value);
        }
    }
    return bytes;
}
