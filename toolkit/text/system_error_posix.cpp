/*
 * Copies strerror's text into a string the caller owns.
 */
#include "toolkit/text/system_error.h"

#include <cstring>

std::string SystemErrorText(int error) {
    return std::strerror(error);
}
