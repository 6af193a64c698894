#pragma once
// Whether the test runs under Valgrind (make valgrind-test). Valgrind cannot do everything
// the processor and the kernel do: it drops the trap flag, so the fault server cannot
// single-step an instruction; it does not stop a process on SIGTSTP; and memcheck reports
// a deliberate wild access and replaces the exit status of a process it reported in. Tests
// that need those skip themselves there.
#include <fstream>
#include <string>

inline bool underValgrind() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/vgpreload_") != std::string::npos) return true;
    }
    return false;
}
