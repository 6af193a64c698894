/*
 * Turns the text files Linux keeps under /proc into numbers, reading them afresh on each call and
 * keeping nothing in between, so a span is measured by subtracting two readings.
 */
#include "bench/suite/process_stats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string procPath(pid_t pid) {
    return "/proc/" + std::to_string(pid);
}

// The number on the first "name:" line of a status file, 0 when there is none.
long statusField(const std::string& path, const std::string& name) {
    std::ifstream status(path);
    for (std::string line; std::getline(status, line);) {
        // Matching only at position 0 keeps "voluntary_ctxt_switches" from hitting the
        // "nonvoluntary_ctxt_switches" line; stol skips blanks after the colon and stops before a
        // unit.
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    return 0;
}

}  // namespace

double processCpuSeconds(pid_t pid) {
    std::ifstream statFile(procPath(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks; the fields count from after it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    long utime = 0;
    long stime = 0;
    // The first field after the parenthesis is number 3. With no stat text, npos + 1 wraps to 0,
    // no field is read and the result is 0.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) utime = std::stol(field);
        if (number == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long processContextSwitches(pid_t pid) {
    long switches = 0;
    std::error_code error;
    // A task directory that cannot be opened sets error and yields no entries, so the sum stays 0.
    for (const auto& task : std::filesystem::directory_iterator(procPath(pid) + "/task", error)) {
        std::string status = task.path().string() + "/status";
        switches += statusField(status, "voluntary_ctxt_switches") +
                    statusField(status, "nonvoluntary_ctxt_switches");
    }
    return switches;
}

long processPeakKiB(pid_t pid) {
    return statusField(procPath(pid) + "/status", "VmHWM");
}
