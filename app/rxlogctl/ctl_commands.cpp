#include "app/rxlogctl/ctl_commands.h"

#include "app/log_file.h"
#include "app/rx_window.h"
#include "app/rxlogctl/follow_command.h"
#include "app/rxlogctl/json_text.h"
#include "app/rxlogctl/save_file.h"
#include "toolkit/files/file_replace.h"
#include "toolkit/files/file_system.h"
#include "toolkit/files/program_arguments.h"
#include "toolkit/files/program_directory.h"
#include "toolkit/text/input_field.h"

namespace {

// Where the menu's S puts the log: SerLog.txt in the executable's directory.
std::string menuLogPath() {
    return ProgramFilePath(LogFileName);
}

// Puts the log's bytes at target and sets file to the file written; the reason when it is
// not saved. SerLog.txt beside the executable keeps the menu's rule: whatever is at its name
// is replaced. A FILE the user names is followed through its links, and refused when it is
// no ordinary file.
std::string putLog(const CtlRequest& request, const std::string& target, const std::string& bytes,
                   std::string& file) {
    file = target;
    std::string reason = request.operands.empty() ? "" : FollowSaveFile(target, file);
    if (!reason.empty()) return reason;
    int error = ReplaceLogFile(file, bytes);
    return error == 0 ? "" : FileErrorText(error);
}

CtlResult save(const CtlRequest& request, uint8_t mode, const std::string& target) {
    LogCapture capture = ReadOutLog(mode);
    CtlResult result;
    if (target == "-") {
        result.output = capture.bytes;
        return result;
    }
    std::string written;
    std::string reason = putLog(request, target, capture.bytes, written);
    if (!reason.empty()) {
        result.exitStatus = 1;
        result.error = FileNotSavedText(target, reason) + "\n";
    } else if (request.json) {
        result.output = SaveReport(written, capture.countWord, capture.bytes);
    }
    return result;
}

}  // namespace

std::string CtlSaveTarget(const CtlRequest& request, CtlResult& result) {
    if (request.command != "save" && request.command != "follow") return {};
    if (request.operands.empty()) return menuLogPath();
    const std::string& file = request.operands[0];
    if (file == "-") return file;
    std::string full = FullPath(file);
    if (!full.empty()) return full;
    result.exitStatus = 1;
    result.error = FileNotSavedText(file, LastFileError()) + "\n";
    return {};
}

CtlResult RunCtlCommand(const CtlRequest& request, const std::string& target) {
    // The menu pass's reads, before it waits for its key.
    uint16_t countWord = ReadCountWord();
    uint8_t mode = ReadMode();
    const std::string& command = request.command;
    CtlResult result;
    if (command == "status") {
        result.output = StatusReport(countWord, mode, request.json);
    } else if (command == "baud") {
        SetBaudRate(FirstInputField(request.operands[0]));
    } else if (command == "mode") {
        SetMode(FirstInputField(request.operands[0]));
    } else if (command == "copy") {
        CopyWriteToRead(mode);
    } else if (command == "reset") {
        ResetWriteCounter();
    } else if (command == "save") {
        result = save(request, mode, target);
    } else if (command == "follow") {
        result = FollowLogger(request, mode, target);
    }
    return result;
}

std::string StatusReport(uint16_t countWord, uint8_t mode, bool json) {
    if (!json) return "counter " + CountText(countWord) + "\nmode " + ModeText(mode) + "\n";
    bool wrap = (countWord & 0x8000) != 0;
    return "{\"countWord\":" + std::to_string(countWord) +
           ",\"countText\":" + JsonString(CountText(countWord)) +
           ",\"wrap\":" + (wrap ? "true" : "false") +
           ",\"count\":" + std::to_string(countWord & 0x7FFF) +
           ",\"mode\":" + std::to_string(mode) + ",\"modeText\":" + JsonString(ModeText(mode)) +
           "}\n";
}

std::string SaveReport(const std::string& file, uint16_t countWord, const std::string& bytes) {
    std::string header = bytes.substr(0, bytes.find("\r\n"));
    return "{\"file\":" + JsonString(SystemNameText(file)) +
           ",\"bytes\":" + std::to_string(bytes.size()) +
           ",\"countWord\":" + std::to_string(countWord) +
           ",\"countText\":" + JsonString(CountText(countWord)) +
           ",\"header\":" + JsonString(header) + "}\n";
}
