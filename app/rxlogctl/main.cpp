// rxlogctl: the receive logger's operations for scripts and test rigs, one command a run,
// on the board opened exactly as rxlog opens it.
#include "app/rx_window.h"
#include "app/rxlogctl/ctl_arguments.h"
#include "app/rxlogctl/ctl_commands.h"
#include "app/rxlogctl/ctl_process.h"
#include "board/board_lock.h"
#include "board/board_open.h"
#include "toolkit/files/file_system.h"
#include "toolkit/files/program_arguments.h"
#include "toolkit/files/program_directory.h"
#include "toolkit/files/program_start.h"

namespace {

// Without a screen, a start-up failure's lines go to standard error as they are.
void showOnStandardError(const std::string& line) {
    WriteStandardError(line + "\n");
}

int usageError(const std::string& problem) {
    WriteStandardError("rxlogctl: " + problem + "\nTry 'rxlogctl --help'.\n");
    return 2;
}

int finish(const CtlResult& result) {
    WriteStandardError(result.error);
    std::string reason;
    if (!WriteStandardOutput(result.output, reason)) {
        WriteStandardError("rxlogctl: standard output: " + reason + "\n");
        return 1;
    }
    return result.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    GuardProgramStart();
    FileSizeLimitFailsWrites();
    CtlProcessStart();
    std::vector<std::string> words;
    std::string unspelt;
    if (!ProgramArguments(argc, argv, words, unspelt))
        return usageError("'" + unspelt + "' has a character that code page 437 lacks");
    CtlRequest request;
    std::string problem;
    if (!ParseCtlArguments(words, request, problem)) return usageError(problem);
    if (request.help) return finish({0, CtlHelpText(), ""});
    if (request.version) return finish({0, "rxlogctl " RXLOG_VERSION "\n", ""});
    CtlResult result;
    std::string target = CtlSaveTarget(request, result);
    if (result.exitStatus != 0) return finish(result);

    // The board is opened as rxlog opens it, from the executable's directory; a start-up
    // failure ends the run at once, with status 1.
    rxWindowOffset = 0x350;
    startUpFailureWay.show = showOnStandardError;
    ChangeToProgramDirectory();
    std::string reason;
    if (request.waitMs > 0) WaitForBoardLock(request.waitMs, reason);
    HoldInterrupts();
    OpenPcieBoard();
    result = RunCtlCommand(request, target);
    ClosePcieBoard();
    ReleaseInterrupts();
    return finish(result);
}
