#pragma once
// rxlogctl beside rxlog, run as a script runs it, on the platform of the test program
// (platform_test.h): from a work directory of its own, on an emulated board whose trace goes
// to a file, its status, standard output and standard error kept.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform_test.h"

using Lines = std::vector<std::string>;

struct CtlRun {
    int status;
    std::string out;
    std::string err;
};

inline Lines splitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What a capture of the emulated board's generator holds. Its lines are numbered and 64 bytes
// long, so each complete line tells where it stands in the line's stream: the bytes missing
// between the first complete line and the last follow from the numbers against where the
// lines stand in the capture, and a line standing before its place says bytes were doubled or
// reordered.
struct GeneratorStream {
    size_t lines = 0;        // complete lines
    int64_t missing = 0;     // bytes of the stream missing between the first line and the last
    std::string fault;       // the first line out of its place
    size_t firstLineAt = 0;  // where the first complete line starts in the capture
};

inline GeneratorStream readGeneratorStream(const std::string& capture) {
    const std::string mark = " RX line ";
    const std::string text = ": emulated board, generator source\r\n";
    constexpr size_t Stamp = 12;  // "hh:mm:ss.mmm" before the mark
    GeneratorStream stream;
    int64_t firstShift = 0;
    int64_t lastShift = 0;
    for (size_t at = capture.find(mark); at != std::string::npos; at = capture.find(mark, at + 1)) {
        size_t digits = at + mark.size();
        if (at < Stamp || digits + 7 + text.size() > capture.size() ||
            capture.compare(digits + 7, text.size(), text) != 0)
            continue;
        std::string number = capture.substr(digits, 7);
        if (number.find_first_not_of("0123456789") != std::string::npos) continue;
        int64_t shift = 64 * std::stoll(number) - static_cast<int64_t>(at - Stamp);
        if (stream.lines == 0) {
            firstShift = shift;
            stream.firstLineAt = at - Stamp;
        }
        if (stream.lines > 0 && shift < lastShift && stream.fault.empty())
            stream.fault = "line " + number + " stands before its place";
        lastShift = shift;
        ++stream.lines;
    }
    stream.missing = lastShift - firstShift;
    return stream;
}

// The emulated generator at full speed, without the trace's cost on every access.
const std::string GeneratorLine = "PCIACCESS_EMU_SERIAL=generator PCIACCESS_EMU_TRACE=";

// follow's JSON events, one a line; the bytes their loss events count before the data events
// that start at byte `from` of the file or later (a loss before the first whole line leaves
// no gap the file's lines can show).
struct FollowEvents {
    Lines lines;
    int64_t lostAfter = 0;
};

class RxlogctlTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (IsSkipped()) return;
        installBeside("rxlogctl");
        // Scripts run from a directory of their own; FILE names are taken from there.
        std::filesystem::create_directory(path("work"));
    }

    // Runs rxlogctl with these arguments (words for /bin/sh) from the work directory, on an
    // emulated board whose trace goes to traceName; `environment` adds or overrides settings.
    CtlRun runCtl(const std::string& arguments, const std::string& environment = "",
                  const std::string& traceName = "ctl-trace", const std::string& id = "") {
        std::string out = path("out" + id);
        std::string err = path("err" + id);
        // The arguments' own redirections come after these, so they win.
        // The shell puts its process id into pid<id>, then becomes rxlogctl.
        std::string command =
            "cd " + shellQuote(path("work")) + " && echo $$ >" + shellQuote(path("pid" + id)) +
            " && exec env PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none "
            "PCIACCESS_EMU_TRACE=" +
            shellQuote(path(traceName)) + " RXLOG_LOCK_DIR=" + shellQuote(hostPath(directory)) +
            " " + environment + " " + besideCommand("rxlogctl") + " >" + shellQuote(out) + " 2>" +
            shellQuote(err) + " " + arguments;
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(out),
                readFile(err)};
    }
    Lines ctlTrace() { return splitLines(readFile(path("ctl-trace"))); }

    // What python3 makes of a JSON text: the keys' values printed one a line.
    std::string readJson(const std::string& json, const std::string& keys) {
        writeFile(path("report.json"), json);
        std::string script =
            "import json,sys; d=json.load(open(sys.argv[1])); "
            "print('\\n'.join(str(d[k]) for k in sys.argv[2].split()))";
        std::string command = "python3 -c " + shellQuote(script) + " " +
                              shellQuote(path("report.json")) + " " + shellQuote(keys) + " >" +
                              shellQuote(path("parsed")) + " 2>&1";
        int status = std::system(command.c_str());
        return (status == 0 ? "" : "python3 refused it: ") + readFile(path("parsed"));
    }

    // A file below the work directory named relative to it, as the tools spell it.
    std::string inWork(const std::string& relative) {
        return hostPath(path("work/" + relative)).substr(hostPath(path("work/")).size());
    }

    // python3 reads follow's end event; the many others are read here, a field at a time.
    static FollowEvents followEvents(const std::string& out, size_t from = 0) {
        FollowEvents events{splitLines(out)};
        int64_t lost = 0;
        for (const std::string& line : events.lines) {
            if (line.rfind("{\"event\":\"lost\"", 0) == 0) lost += eventField(line, "bytes");
            if (line.rfind("{\"event\":\"data\"", 0) != 0) continue;
            if (eventField(line, "offset") >= static_cast<int64_t>(from)) events.lostAfter += lost;
            lost = 0;
        }
        return events;
    }
    static int64_t eventField(const std::string& line, const std::string& name) {
        std::smatch number;
        if (!std::regex_search(line, number, std::regex("\"" + name + "\":(\\d+)"))) return -1;
        return std::stoll(number[1]);
    }

    // follow --reset for `seconds` at 115200 baud into a file that held an earlier run: the
    // capture, added after the earlier run, is one unbroken stretch of the line (no byte lost,
    // doubled or reordered), and the end event and line say nothing was lost.
    void expectUnbrokenCapture(int seconds, const std::string& environment) {
        writeFile(path("work/run.log"), "earlier run\n");
        CtlRun run =
            runCtl("follow run.log --baud 115200 --reset --json --for " + std::to_string(seconds),
                   environment);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string capture = readFile(path("work/run.log"));
        ASSERT_EQ(capture.substr(0, 12), "earlier run\n") << "the file was cut short";
        GeneratorStream stream = readGeneratorStream(capture);
        EXPECT_EQ(stream.fault, "");
        EXPECT_EQ(stream.missing, 0);
        // 11520 bytes a second in lines of 64 bytes: 180 lines a second, a few missed at the ends.
        EXPECT_GT(stream.lines, 150u * static_cast<size_t>(seconds));
        FollowEvents got = followEvents(run.out);
        ASSERT_GE(got.lines.size(), 2u);
        EXPECT_EQ(readJson(got.lines.front(), "event offset"), "data\n12\n");
        std::string written = std::to_string(capture.size() - 12);
        EXPECT_EQ(readJson(got.lines.back(), "event bytes lost"), "end\n" + written + "\n0\n");
        EXPECT_TRUE(std::regex_match(
            run.err, std::regex("rxlogctl: " + written + " bytes written, 0 bytes lost, " +
                                std::to_string(seconds) + R"(\.\d{3} seconds\n)")))
            << run.err;
    }

    std::string lockPath() { return hostPath(directory + "/rxlog-board-1172-5680.lock"); }
};

// ---- Failures: status and reason ---------------------------------------------------------

struct FailureCase {
    const char* name;
    std::string arguments;
    std::string environment;
    std::string library;  // what stands beside rxlogctl as the library: "" ours, else as
                          // RxlogTest::placeLibrary takes it
    int status;
    // {lock} stands for the lock file, {work/...} and {tool/...} for files in the work and
    // the tool's directories, as the tools name them; {reason:...} for the system's text of
    // the reason whose Linux text follows the colon.
    std::string err;
    bool boardOpened;
};

class CtlFailureTest : public RxlogctlTest, public ::testing::WithParamInterface<FailureCase> {
  protected:
    std::string expand(std::string text) {
        for (size_t at; (at = text.find('{')) != std::string::npos;) {
            size_t end = text.find('}', at);
            text.replace(at, end + 1 - at, placeholder(text.substr(at + 1, end - at - 1)));
        }
        return text;
    }
    std::string placeholder(const std::string& name) {
        if (name == "lock") return lockPath();
        if (name.rfind("reason:", 0) == 0) return systemReason(name.substr(7));
        if (name.rfind("tool", 0) == 0) return hostPath(toolDirectory + name.substr(4));
        return hostPath(path(name));
    }
};

const std::string CtlUsage = "\nTry 'rxlogctl --help'.\n";
