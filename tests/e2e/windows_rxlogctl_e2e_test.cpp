// rxlogctl.exe's ways that are Windows' own, under Wine on our emulator DLL: names beyond
// ASCII as typed in the arguments and the lock directory (the shell hands Wine UTF-8, Wine
// hands the program UTF-16), names the console's code page cannot spell, and the board's lock
// file as Windows keeps it. What rxlogctl does alike on both platforms is in
// rxlogctl_e2e_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/e2e/rxlogctl_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string Wine = WINE_SCRIPT;
const std::string InUse = "Board In Use By Another Program\nrxlog, boardtool or rxlogctl holds ";

class WindowsRxlogctlTest : public RxlogctlTest {
  protected:
    // Runs a command line in Windows' own shell (cmd /c) from the work directory, as a user
    // types it, with the emulator's settings but no RXLOG_LOCK_DIR unless the line sets one;
    // rxlogctl in it stands for the copy beside the tool.
    CtlRun runInCmd(const std::string& line) {
        std::string command =
            "cd " + shellQuote(path("work")) +
            " && env -u RXLOG_LOCK_DIR PCIACCESS_BACKEND=emulator PCIACCESS_EMU_SERIAL=none " +
            shellQuote(Wine) + " cmd /c " + shellQuote(line) + " >" + shellQuote(path("out")) +
            " 2>" + shellQuote(path("err"));
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(path("out")),
                readFile(path("err"))};
    }
    std::string rxlogctl() { return windowsPath(toolPath("rxlogctl.exe")); }
};

// A drive letter of Wine's for a folder of the test's, taken from the letters no other drive
// has, while it lives.
class WineDrive {
  public:
    explicit WineDrive(const std::string& folder) {
        std::string prefix = readCommand(shellQuote(Wine) + " --prefix-of x.exe");
        while (!prefix.empty() && prefix.back() == '\n')
            prefix.pop_back();
        for (char candidate = 'm'; candidate <= 'y' && link.empty(); ++candidate) {
            fs::path name = fs::path(prefix) / "dosdevices" / (std::string(1, candidate) + ":");
            std::error_code taken;
            fs::create_symlink(folder, name, taken);
            if (!taken) {
                link = name;
                letter = static_cast<char>(candidate - 'a' + 'A');
            }
        }
    }
    ~WineDrive() {
        if (!link.empty()) fs::remove(link);
    }
    char letter = 0;

  private:
    static std::string readCommand(const std::string& command) {
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        for (int c; pipe && (c = std::fgetc(pipe)) != EOF;)
            output += static_cast<char>(c);
        if (pipe) pclose(pipe);
        return output;
    }
    fs::path link;
};

// A name typed with a letter beyond ASCII names exactly that file, in the arguments and in
// RXLOG_LOCK_DIR alike, and the JSON names it in UTF-8.
TEST_F(WindowsRxlogctlTest, NamesAreTakenAsTyped) {
    CtlRun run = runCtl("--json save caf\xc3\xa9.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(path("work/caf\xc3\xa9.log")).size(), 8243u);
    EXPECT_EQ(std::distance(fs::directory_iterator(path("work")), fs::directory_iterator()), 1);
    EXPECT_NE(run.out.find("\\\\work\\\\caf\xc3\xa9.log\",\"bytes\":8243,"), std::string::npos)
        << run.out;

    // A new name the tools cannot spell is refused before anything is done.
    run = runCtl("save \xe6\x97\xa5.log");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "rxlogctl: '?.log' has a character that code page 437 lacks\n"
              "Try 'rxlogctl --help'.\n");

    // A new file in a folder whose name the code page lacks: the folder goes by its short
    // name, the new file by its own.
    fs::create_directory(path("work/\xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb"));
    run = runCtl("save \xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb\\\\run.log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        readFile(path("work/\xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb/run.log")).size(),
        8243u);

    fs::create_directory(path("verrou-\xc3\xa9"));
    run = runCtl("status", "RXLOG_LOCK_DIR=" + shellQuote(windowsPath(path("verrou-\xc3\xa9"))));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(path("verrou-\xc3\xa9/rxlog-board-1172-5680.lock")));
}

}  // namespace

// The lock file's folder is the machine's ProgramData as the system keeps it: a program
// started without ProgramData in its environment still finds the board held.
TEST_F(WindowsRxlogctlTest, TheLockFileIsInProgramDataWhateverTheEnvironment) {
    startAtMenu("RXLOG_LOCK_DIR=");
    CtlRun run = runInCmd("set ProgramData=&& set ALLUSERSPROFILE=&& " + rxlogctl() + " status");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.err, InUse + "C:\\ProgramData\\rxlog-board-1172-5680.lock\n");
    session->sendText("q");
    expectEndedAndGivenBack();
}

// Nobody can delete or rename the lock file while a program holds it, so no second program
// makes a fresh one beside it and takes the board as well.
TEST_F(WindowsRxlogctlTest, AHeldLockFileCanBeNeitherDeletedNorRenamed) {
    startAtMenu();
    const std::string lock = lockPath();
    for (const std::string& change : {"del " + lock, "ren " + lock + " moved.lock"}) {
        runInCmd(change);
        EXPECT_TRUE(fs::exists(path("rxlog-board-1172-5680.lock"))) << change;
        EXPECT_FALSE(fs::exists(path("moved.lock"))) << change;
        CtlRun run = runCtl("status");
        EXPECT_EQ(run.status, 1) << change;
        EXPECT_EQ(run.err, InUse + lock + "\n") << change;
    }
    session->sendText("q");
    expectEndedAndGivenBack();
    EXPECT_EQ(runCtl("status").status, 0) << "the lock is let go with the program";
}

// rxlogctl at a drive's root works in that root, not in the folder that was current on the
// drive when it started ("E:" alone names that one): the emulator's trace, named without a
// folder, goes beside rxlogctl.
TEST_F(WindowsRxlogctlTest, AtADrivesRootTheProgramsFolderIsTheRoot) {
    WineDrive drive(directory);
    ASSERT_NE(drive.letter, 0) << "no free drive letter";
    fs::create_directory(path("sub"));
    const std::string root = std::string(1, drive.letter) + ":";
    CtlRun run = runInCmd(
        "set PCIACCESS_EMU_TRACE=trace.txt&& set RXLOG_LOCK_DIR=" + windowsPath(directory) +
        "&& cd /d " + root + "\\sub && " + root + "\\rxlogctl.exe status");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(path("trace.txt")));
    EXPECT_FALSE(fs::exists(path("sub/trace.txt")));
}

// A reason in a language whose script code page 437 lacks comes in the system's English, not
// as question marks. (Wine takes its language from LC_ALL, about which the shell of the Wine
// script warns when the machine has no such locale.)
TEST_F(WindowsRxlogctlTest, AReasonTheCodePageCannotSpellComesInEnglish) {
    CtlRun english = runCtl("save missing\\\\run.log");
    CtlRun russian = runCtl("save missing\\\\run.log", "LC_ALL=ru_RU.UTF-8");
    const std::string warning = "bash: warning: setlocale: LC_ALL: cannot change locale";
    if (russian.err.rfind(warning, 0) == 0) russian.err.erase(0, russian.err.find('\n') + 1);
    EXPECT_EQ(english.status, 1);
    EXPECT_EQ(russian.status, 1);
    EXPECT_EQ(russian.err, english.err);
    EXPECT_EQ(russian.err.find('?'), std::string::npos) << russian.err;
}
