/*
 * Gives each end-to-end test a directory of its own, runs the tool from it in a tmux terminal, and
 * judges the run by the screen and by the emulator's trace file. SetUp must come before a start,
 * since the command line is built from the directory and the installed copy. The trace helpers
 * read the file anew on each call, so they can be polled while the tool still runs.
 */
#include "tests/e2e/rxlog_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::string Rxlog = RXLOG_PATH;
const std::string AccessLibrary = ACCESS_LIBRARY_PATH;
const std::string StubLibraries = STUB_LIBRARIES;

}  // namespace

const std::vector<std::string> RxlogMenuRows = {
    "Q5V Rx Logging Menu",
    "--------------------",
    "",
    " <B> Select Baud Rate.....: ???",
    " <M> Mode Register........: 0",
    " <R> WrCnt -> RdCnt.......: 0/00000",
    "",
    " <Z> Reset Write Counter",
    " <S> Save Log",
    " <V> View Log",
};

void RxlogTest::SetUp() {
    directory = makeTestDirectory();
    installToolIn(directory);
}

void RxlogTest::TearDown() {
    // The session goes first, as its program runs from this directory and writes its trace there.
    session.reset();
    fs::remove_all(directory);
}

void RxlogTest::writeFile(const std::string& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

void RxlogTest::installToolIn(const std::string& where) {
    // Set before the copy and the link, which both get their target from toolPath.
    toolDirectory = where;
    installBeside(tool);
    fs::create_symlink(AccessLibrary, toolPath(libraryName()));
}

// The dev build puts every program in one folder, rxlog's.
void RxlogTest::installBeside(const std::string& program) {
    fs::copy_file(fs::path(Rxlog).parent_path() / program, toolPath(program));
}

void RxlogTest::placeLibrary(const std::string& stand) {
    std::string name = toolPath(libraryName());
    // Removes the link itself, not the library it points to; create_symlink would fail on a name
    // that still exists.
    fs::remove(name);
    if (stand == "not-a-library")
        writeFile(name, "not a shared object\n");
    else if (stand != "none")
        fs::create_symlink(StubLibraries + "/" + stand + "/" + libraryName(), name);
}

void RxlogTest::start(const std::string& environment, int columns, int rows) {
    // The caller's environment follows the defaults, so the shell lets a repeated variable such as
    // PCIACCESS_EMU_SERIAL override them.
    std::string command =
        "PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none PCIACCESS_EMU_TRACE=" +
        shellQuote(path("trace")) + " RXLOG_LOCK_DIR=" + shellQuote(directory) + " " + environment +
        " " + shellQuote(toolPath(tool)) + " " + toolArguments;
    session =
        std::make_unique<TmuxSession>(command, recordTerminalModes(path("mode")), columns, rows);
}

void RxlogTest::startAtMenu(const std::string& environment) {
    start(environment);
    ASSERT_TRUE(session->waitForLine(1, RxlogMenuRows[0])) << session->text();
}

void RxlogTest::enterMode(const std::string& hexText) {
    session->sendText("m" + hexText);
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(5, " <M> Mode Register........: " + hexText))
        << session->text();
}

std::vector<std::string> RxlogTest::trace() {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path("trace")));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool RxlogTest::traceHas(const std::vector<std::string>& run) {
    std::vector<std::string> lines = trace();
    return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

bool RxlogTest::waitForTrace(const std::vector<std::string>& run) {
    return session->waitUntil([&] { return traceHas(run); });
}

std::string RxlogTest::lastModeWrite() {
    std::vector<std::string> lines = trace();
    // Searches backwards for a select of 3A directly followed by a data write: "W 1B351 3A", "W
    // 1B350 05" gives "05". Stopping at i = 1 keeps i - 1 valid, and an empty trace gives "".
    for (size_t i = lines.size(); i-- > 1;) {
        if (lines[i - 1] == "W 1B351 3A" && lines[i].rfind("W 1B350 ", 0) == 0)
            return lines[i].substr(8);
    }
    return "";
}

void RxlogTest::expectTraceEndsWithTheBoardReleased() {
    std::vector<std::string> lines = trace();
    // Ends the check here on a short trace, before size() - 2 could wrap around.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("CALL MUnmap ", 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "CALL Close -> 0");
}

void RxlogTest::expectEndedAndRestored() {
    ASSERT_TRUE(session->waitForAfterCommand()) << session->text();
    EXPECT_EQ(session->terminalLeftWrong(path("mode")), std::vector<std::string>{})
        << readFile(path("mode"));
    session->releasePane();
    ASSERT_TRUE(session->waitForExit());
    EXPECT_EQ(session->exitState().status, 0);
}

void RxlogTest::expectEndedAndGivenBack(const std::vector<std::string>&) {
    expectEndedAndRestored();
}
