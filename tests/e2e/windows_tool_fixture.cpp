/*
 * Runs a Windows tool under Wine in a tmux session and compares the console before the tool with
 * the console after it. SetUp skips the test where the build cannot run, installToolIn copies the
 * tool and its library, and start launches both through the console witness. The witness's two
 * record files in the test's directory link start to expectEndedAndGivenBack, which works out the
 * expected second record from the first.
 */
#include "tests/e2e/windows_tool_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

const std::string& windowsBuild() {
    // Built on the first call, so constants in other source files can call this while they are
    // being initialized, in whatever order that happens. Later changes to the environment have no
    // effect.
    static const std::string build = [] {
        const char* named = std::getenv("RXLOG_WINDOWS_BUILD");
        // A variable that is set but empty counts as unset.
        return std::string(named && *named ? named : WINDOWS_BUILD);
    }();
    return build;
}

namespace {

namespace fs = std::filesystem;

const std::string WindowsBin = windowsBuild() + "/bin";
const std::string Wine = WINE_SCRIPT;
constexpr int CannotRunHere = 77;  // scripts/wine.sh --check

// Wine's first start in a fresh prefix, on a busy machine, takes its time.
constexpr int WineStartMs = 60000;

void copyFromBuild(const std::string& file, const std::string& to) {
    // Checked first so that a missing build ends in a message naming the make target, not in a
    // bare copy error.
    if (!fs::exists(file))
        throw std::runtime_error(file +
                                 " is missing: build the Windows tools first (make windows)");
    fs::copy_file(file, to, fs::copy_options::overwrite_existing);
}

}  // namespace

bool windowsProgramRunsHere(const std::string& program) {
    int status = std::system((shellQuote(Wine) + " --check " + shellQuote(program)).c_str());
    // Only exit status 77 means the program cannot run. Another status, or a script killed by a
    // signal, still counts as runnable, so a broken script does not silently skip the tests.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == CannotRunHere);
}

bool windowsBuildRunsHere() {
    static const bool runs = windowsProgramRunsHere(WindowsBin + "/console_witness.exe");
    return runs;
}

const char* const CannotRunHereReason =
    "this machine cannot run the programs of this Windows build (32-bit programs need a "
    "kernel with IA-32 emulation)";

void WindowsToolTest::SetUp() {
    if (!windowsBuildRunsHere()) GTEST_SKIP() << CannotRunHereReason << ": " << windowsBuild();
    RxlogTest::SetUp();
}

std::string windowsPath(const std::string& linuxPath) {
    // The path must be absolute: "Z:" before a relative one would name a file in the drive's
    // current folder.
    std::string path = "Z:" + linuxPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void WindowsToolTest::installToolIn(const std::string& where) {
    toolDirectory = where;
    installBeside(tool);
    // A fixture may name another DLL in its constructor; an empty name takes the emulator's, and
    // "none" copies nothing.
    if (library.empty()) library = WindowsBin + "/emulator/PCIAccessDll.dll";
    if (library != "none") copyFromBuild(library, toolPath(libraryName()));
}

void WindowsToolTest::installBeside(const std::string& program) {
    copyFromBuild(WindowsBin + "/" + programFile(program), toolPath(programFile(program)));
}

std::string WindowsToolTest::besideCommand(const std::string& program) const {
    return shellQuote(Wine) + " " + shellQuote(windowsPath(toolPath(programFile(program))));
}

// Windows' texts of the errors the tests meet; an error without one here shows its Linux text.
std::string WindowsToolTest::systemReason(const std::string& linuxText) const {
    if (linuxText == "Is a directory") return "Access denied.";
    if (linuxText == "No space left on device") return "Disk full.";
    return linuxText;
}

// The stand-ins are DLLs of the Windows build; a text file is no DLL either.
void WindowsToolTest::placeLibrary(const std::string& stand) {
    std::string name = toolPath(libraryName());
    // Removed first, so "none" leaves no library from the installation behind.
    fs::remove(name);
    if (stand == "not-a-library")
        writeFile(name, "not a DLL\n");
    else if (stand != "none")
        copyFromBuild(windowsBuild() + "/stub_libraries/" + stand + "/" + libraryName(), name);
}

// The caller's environment follows the defaults, so a repeated variable such as RXLOG_LOCK_DIR=
// overrides the one set here. It goes into the shell command as it stands, so callers quote its
// values themselves.
void WindowsToolTest::start(const std::string& environment, int columns, int rows) {
    std::string command =
        "PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none PCIACCESS_EMU_TRACE=" +
        shellQuote(path("trace")) + " RXLOG_LOCK_DIR=" + shellQuote(windowsPath(directory)) + " " +
        environment + " " + shellQuote(Wine) + " " +
        shellQuote(WindowsBin + "/console_witness.exe") + " " +
        shellQuote(windowsPath(path("console-before"))) + " " +
        shellQuote(windowsPath(path("console-after"))) + " " +
        shellQuote(windowsPath(toolPath(programFile(tool)))) + " " + toolArguments;
    session =
        std::make_unique<TmuxSession>(command, recordTerminalModes(path("mode")), columns, rows);
    ASSERT_TRUE(session->waitUntil([&] { return fs::exists(path("console-before")); }, WineStartMs))
        << session->text();
}

void WindowsToolTest::startAtMenu(const std::string& environment) {
    start(environment);
    ASSERT_TRUE(session->waitUntil([&] {
        return session->line(1) == RxlogMenuRows.front() &&
               session->line(10) == RxlogMenuRows.back() && session->cursor().row == 22;
    })) << session->text();
}

std::string WindowsToolTest::consoleBefore() const {
    return readFile(path("console-before"));
}

std::string WindowsToolTest::consoleAfter() const {
    return readFile(path("console-after"));
}

std::string WindowsToolTest::consoleState(const std::string& record) {
    // A record without "text:" comes back whole, since substr then runs to the end.
    return record.substr(0, record.find("text:\n"));
}

// The console the witness found has its line on row 1 and the cursor on row 2: lines the
// tool keeps after its end come there, one a row, and the cursor below them.
void WindowsToolTest::expectEndedAndGivenBack(const std::vector<std::string>& keptLines) {
    // Comes before the records are read, because the witness writes the second one only after the
    // tool ends.
    expectEndedAndRestored();
    std::string before = consoleBefore();
    const std::string cursorBefore = "\ncursor 0,1 ";
    const std::string witness = "text:\nconsole witness: the screen before the program\n";
    size_t cursor = before.find(cursorBefore);
    size_t text = before.find(witness);
    ASSERT_TRUE(cursor != std::string::npos && text != std::string::npos) << before;
    // A line longer than the console's 80 columns goes on in the next row.
    std::vector<std::string> rows;
    for (const std::string& line : keptLines) {
        // An empty line still takes one row, 80 characters take one, and 100 take two, of 80 and
        // 20.
        for (size_t at = 0; at == 0 || at < line.size(); at += 80)
            rows.push_back(line.substr(at, 80));
    }
    std::string expected = before;
    size_t rowsAfter = text + witness.size();
    for (const std::string& row : rows) {
        // An empty row is a lone newline in the record; anything else there would make the
        // replacement below wrong.
        ASSERT_EQ(expected.compare(rowsAfter, 1, "\n"), 0) << "row not empty: " << before;
        expected.replace(rowsAfter, 1, row + "\n");
        rowsAfter += row.size() + 1;
    }
    // Replaced last: the cursor stands before the text, so a longer row number here would shift
    // the offsets used above. Two kept rows turn "0,1" into "0,3"; with none, the records must be
    // equal.
    expected.replace(cursor, cursorBefore.size(),
                     "\ncursor 0," + std::to_string(1 + rows.size()) + " ");
    EXPECT_EQ(consoleAfter(), expected);
}
