#include "pciaccess/emulator_trace.h"

#include "pciaccess/platform/append_file.h"
#include "pciaccess/platform/signal_safe_text.h"

namespace {

// The longest line is a CALL of ReadDWBuffer: name, four arguments and the result.
constexpr int LineCapacity = 160;

AppendFile trace = NoAppendFile;

// The trace is for tests; a full disk shows as a short trace.
void writeLine(char* line, char* end) {
    *end++ = '\n';
    appendFileWrite(trace, line, static_cast<size_t>(end - line));
}

}  // namespace

bool emuTraceOpen(const std::string& path, std::string& reason) {
    emuTraceClose();
    if (path.empty()) return true;
    // A pipe may carry the trace: the tests read it live and can hold the tool there.
    trace = appendFileOpen(path, true, reason);
    if (trace != NoAppendFile) return true;
    reason = "cannot open the trace file " + path + ": " + reason;
    return false;
}

void emuTraceClose() {
    if (trace != NoAppendFile) appendFileClose(trace);
    trace = NoAppendFile;
}

void emuTraceCall(const char* entryPoint, std::initializer_list<TraceArg> args, int32_t result) {
    if (trace == NoAppendFile) return;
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
    if (trace == NoAppendFile) return;
    char line[LineCapacity];
    char* out = appendHex(appendText(line, write ? "CFG W " : "CFG R "), offset);
    out = appendHex(appendText(out, " "), length);
    writeLine(line, out);
}

void emuTraceAccess(bool write, uint32_t offset, uint8_t value) {
    if (trace == NoAppendFile) return;  // the common case, and the handler's hot path
    char line[LineCapacity];
    char* out = appendHex(appendText(line, write ? "W " : "R "), offset);
    out = appendHex(appendText(out, " "), value, 2);
    writeLine(line, out);
}
