/*
 * Cuts the first field out of a typed line by searching for its delimiter, then caps its length.
 */
#include "toolkit/text/input_field.h"

namespace {

constexpr size_t MaxFieldBytes = 4096;

}  // namespace

std::string FirstInputField(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    std::string field;
    if (line[start] == '"') {
        size_t close = line.find('"', start + 1);
        field = line.substr(start + 1, close == std::string::npos ? close : close - start - 1);
    } else {
        // Without a comma, npos - start still exceeds what is left, so substr stops at the line's
        // end.
        field = line.substr(start, line.find(',', start) - start);
    }
    if (field.size() > MaxFieldBytes) field.resize(MaxFieldBytes);
    return field;
}
