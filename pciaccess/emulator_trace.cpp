#include "pciaccess/emulator_trace.h"

#include <unistd.h>

#include <cerrno>

#include "pciaccess/access_log.h"
#include "pciaccess/signal_safe_text.h"

namespace {

// The longest line is a CALL of ReadDWBuffer: name, four arguments and the result.
constexpr int LineCapacity = 160;

int traceFd = -1;

void writeLine(char* line, char* end) {
    *end++ = '\n';
    ssize_t written = write(traceFd, line, static_cast<size_t>(end - line));
    (void)written;  // the trace is for tests; a full disk shows as a short trace
}

}  // namespace

bool emuTraceOpen(const std::string& path, std::string& reason) {
    emuTraceClose();
    if (path.empty()) return true;
    // A pipe may carry the trace: the tests read it live and can hold the tool there.
    traceFd = openForAppend(path, true);
    if (traceFd >= 0) return true;
    reason = "cannot open the trace file " + path + ": " + systemError(errno);
    return false;
}

void emuTraceClose() {
    if (traceFd >= 0) close(traceFd);
    traceFd = -1;
}

void emuTraceCall(const char* entryPoint, std::initializer_list<TraceArg> args, int32_t result) {
    if (traceFd < 0) return;
    char line[LineCapacity];
    char* out = appendText(appendText(line, "CALL "), entryPoint);
    for (const TraceArg& arg : args) {
        *out++ = ' ';
        out = arg.pointer ? appendText(out, "*") : appendHex(out, arg.value);
    }
    out = appendHex(appendText(out, " -> "), static_cast<uint32_t>(result));
    writeLine(line, out);
}

void emuTraceConfig(bool write, uint32_t offset, uint32_t length) {
    if (traceFd < 0) return;
    char line[LineCapacity];
    char* out = appendHex(appendText(line, write ? "CFG W " : "CFG R "), offset);
    out = appendHex(appendText(out, " "), length);
    writeLine(line, out);
}

void emuTraceAccess(bool write, uint32_t offset, uint8_t value) {
    if (traceFd < 0) return;  // the common case, and the handler's hot path
    char line[LineCapacity];
    char* out = appendHex(appendText(line, write ? "W " : "R "), offset);
    out = appendHex(appendText(out, " "), value, 2);
    writeLine(line, out);
}
