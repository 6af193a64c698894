#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/board/board_test_system.h"

void setBoardSetting(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

void placeBuiltLibrary(const std::string& buildDirectory, const std::string& directory) {
    std::filesystem::create_symlink(buildDirectory + "/libPCIAccessDll.so",
                                    directory + "/libPCIAccessDll.so");
}

// The board's register window is served from a SIGSEGV handler, which runs on the thread's
// alternate signal stack when there is one. The tool has one (the terminal back end sets it
// up); the headless console does not, so the tests get one too. Under Valgrind a fault in
// SaveLog, below its log buffer, could not get its signal frame onto the main stack.
void prepareForBoardFaults() {
    alignas(16) static char signalStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = signalStack;
    stack.ss_size = sizeof signalStack;
    sigaltstack(&stack, nullptr);
}

bool actAsAnOrdinaryUser() {
    constexpr uid_t Nobody = 65534;
    return geteuid() != 0 || setuid(Nobody) == 0;
}
