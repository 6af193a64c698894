/*
 * Takes its answers from the C library; lastSystemError reads errno, so it must run before another
 * call can overwrite it.
 */
#include "pciaccess/platform/host_system.h"

#include <cerrno>
#include <cstdlib>

#include "pciaccess/access_log.h"
#include "toolkit/text/system_error.h"

std::string librarySetting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string lastSystemError() {
    return SystemErrorText(errno);
}

bool localTime(std::time_t when, std::tm& local) {
    return localtime_r(&when, &local) != nullptr;
}
