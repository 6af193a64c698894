#include "app/rxlogctl/follow_command.h"

#include <algorithm>
#include <chrono>

#include "app/log_file.h"
#include "app/rx_window.h"
#include "app/rxlogctl/ctl_process.h"
#include "app/rxlogctl/follow_capture.h"
#include "app/rxlogctl/follow_text.h"
#include "app/rxlogctl/save_file.h"
#include "toolkit/files/file_replace.h"
#include "toolkit/files/file_system.h"
#include "toolkit/text/input_field.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// A silent line is still polled once a second: a burst is seen within a second of starting.
constexpr int64_t LongestWaitMs = 1000;
constexpr uint16_t CountBits = 0x7FFF;

const CtlRequest* settings = nullptr;
std::string into;          // the target as named
FileHandle file = NoFile;  // NoFile: standard output
bool visible = false;      // standard output is a terminal: control bytes shown, not sent
bool atLineStart = true;
int64_t offset = 0;  // where the next byte goes in the file
uint64_t written = 0;
uint64_t lost = 0;
Clock::time_point started;
std::string failure;  // why the capture ended before its time, one line

double secondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void report(const std::string& event) {
    std::string reason;
    if (settings->json) WriteStandardOutput(event, reason);
}

bool openTarget(const std::string& target, CtlResult& result) {
    if (target == "-") {
        visible = StandardOutputIsTerminal();
        return true;
    }
    std::string resolved;
    std::string reason = FollowSaveFile(target, resolved);
    if (reason.empty()) file = OpenFileForAdding(resolved, offset, reason);
    if (file != NoFile) return true;
    result.exitStatus = 1;
    result.error = FileNotSavedText(target, reason) + "\n";
    return false;
}

// After a write to the file failed halfway, counts what of it stays there: the capture's own
// bytes, one for one when they went unchanged.
void countPartWritten(const std::string& bytes, const std::string& out) {
    int64_t reached = FileSizeNow(file) - offset;
    if (reached <= 0 || out != bytes) return;
    written +=
        static_cast<uint64_t>(std::min<int64_t>(reached, static_cast<int64_t>(bytes.size())));
    offset += reached;
}

// Writes bytes of the capture, stamped and made visible as asked; false when they cannot go.
bool put(const std::string& bytes, WallTime when) {
    if (bytes.empty()) return true;
    std::string out =
        settings->timestamps ? StampedLines(bytes, LocalTimeText(when), atLineStart) : bytes;
    if (visible) out = VisibleBytes(out);
    std::string reason;
    if (file == NoFile ? !WriteStandardOutput(out, reason)
                       : !WriteToFile(file, out.data(), out.size())) {
        if (file != NoFile) {
            reason = FileErrorText(LastFileError());
            countPartWritten(bytes, out);
        }
        failure = "rxlogctl: " + into + ": " + reason +
                  ": the capture ends here; what was written stays\n";
        return false;
    }
    offset += static_cast<int64_t>(out.size());
    written += bytes.size();
    return true;
}

std::string orderFailure() {
    std::string misfit =
        settings->readOut == ReadOutOrder::Undecided
            ? "fits neither order it may have"
            : "does not fit the order given (--readout=" + ReadOutOrderName(settings->readOut) +
                  ")";
    return "rxlogctl: the logger's read-out " + misfit +
           ": nothing after the last read-out that fitted is written\n";
}

// The save's read-out; its new bytes written, its loss told. False when the capture ends.
bool readOut(uint8_t mode, uint16_t& countWord) {
    countWord = BeginReadOut(mode);
    std::string bytes = ReadLogBytes();
    EndReadOut(mode);
    WallTime when = std::chrono::system_clock::now();
    FollowStep step = FollowReadOut(countWord, bytes);
    if (step.lost > 0) {
        lost += step.lost;
        WriteStandardError(LossLine(step.lost, when));
        report(LostEvent(when, secondsSince(started), step.lost));
    }
    int64_t at = offset;
    if (!put(step.bytes, when)) return false;
    if (!step.bytes.empty())
        report(DataEvent(when, secondsSince(started), countWord, at, step.bytes.size()));
    if (step.stopped) failure = orderFailure();
    return !step.stopped;
}

// The wait before the next poll: less than half the buffer fills at the rate the counter
// showed, counting the read-out that follows it, and never longer than a second. At rates
// the read-out time does not allow, read-outs follow each other without a wait. Until a rate
// is seen, none; nor while bytes wait for the read-out order to be told, even with a fixed
// interval.
int64_t nextWaitMs(double bytesPerSecond, int64_t readOutMs) {
    if (FollowHoldsBack()) return 0;
    if (settings->intervalMs > 0) return settings->intervalMs;
    if (bytesPerSecond < 0) return 0;
    if (bytesPerSecond == 0) return LongestWaitMs;
    auto ms = static_cast<int64_t>(FollowRingBytes / 2 / bytesPerSecond * 1000) - readOutMs;
    return std::min(std::max<int64_t>(ms, 0), LongestWaitMs);
}

void startCapture(const CtlRequest& request, const std::string& target) {
    settings = &request;
    into = target;
    file = NoFile;
    visible = false;
    atLineStart = true;
    offset = 0;
    written = lost = 0;
    failure.clear();
    FollowStart(request.readOut);
}

// Polls and reads out until the time is up, an interrupt comes or the capture cannot go on.
void follow(uint8_t mode) {
    uint16_t countWord = 0;
    Clock::time_point polled = Clock::now();
    bool going = readOut(mode, countWord);
    auto readOutMs = std::chrono::duration_cast<Ms>(Clock::now() - polled).count();
    uint16_t polledWord = countWord;
    double rate = -1;
    while (going) {
        int64_t waitMs = nextWaitMs(rate, readOutMs);
        bool last = false;
        if (settings->forMs >= 0) {
            auto left =
                settings->forMs - std::chrono::duration_cast<Ms>(Clock::now() - started).count();
            last = left <= waitMs;
            waitMs = std::max<int64_t>(std::min(left, waitMs), 0);
        }
        last = WaitForInterrupt(waitMs) || last;
        CopyWriteToRead(mode);
        uint16_t word = ReadCountWord();
        Clock::time_point now = Clock::now();
        rate =
            ((word - polledWord) & CountBits) / std::chrono::duration<double>(now - polled).count();
        polled = now;
        polledWord = word;
        if (word != countWord) {
            going = readOut(mode, countWord);
            readOutMs = std::chrono::duration_cast<Ms>(Clock::now() - now).count();
        }
        going = going && !last;
    }
}

}  // namespace

CtlResult FollowLogger(const CtlRequest& request, uint8_t mode, const std::string& target) {
    CtlResult result;
    startCapture(request, target);
    if (!openTarget(target, result)) return result;
    if (!request.baud.empty()) SetBaudRate(FirstInputField(request.baud));
    if (request.reset) ResetWriteCounter();
    started = Clock::now();
    follow(mode);
    // What the read-out order held back, in the order that stands.
    if (failure.empty()) put(FollowFinish(), std::chrono::system_clock::now());
    if (file != NoFile && !CloseFile(file) && failure.empty())
        failure = "rxlogctl: " + into + ": " + FileErrorText(LastFileError()) + "\n";
    double seconds = secondsSince(started);
    result.exitStatus = !failure.empty() ? 1 : lost > 0 ? 3 : 0;
    result.error = failure + EndLine(written, lost, seconds);
    if (request.json) result.output = EndEvent(written, lost, seconds);
    return result;
}
