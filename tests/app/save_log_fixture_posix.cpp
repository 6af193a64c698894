/*
 * Supplies the Linux error code and error wording the tests expect.
 */
#include <cerrno>
#include <cstring>

#include "tests/app/save_log_fixture.h"

const int FolderInTheWayError = EISDIR;

std::string systemErrorText(int code) {
    return std::strerror(code);
}
