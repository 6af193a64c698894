// The library's failure log and the emulator's trace on Windows are written only into a plain
// file of their own: never through a link planted at their name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "pciaccess/access_log.h"
#include "pciaccess/emulator_trace.h"
#include "pciaccess/platform/append_file.h"
#include "tests/pciaccess/test_files.h"
#include "tests/pciaccess/test_platform.h"

namespace {

// Each test gets its own directory with a target.txt of known text. SetUp leaves nothing at the
// path link() names, so the test decides what stands there: no file, a hard link or a symbolic
// link.
class AppendFileTest : public ::testing::Test {
  protected:
    void SetUp() override { writeWholeFile(target(), "someone else's file\n"); }
    std::string target() const { return dir.path + "\\target.txt"; }
    std::string link() const { return dir.path + "\\PCIAccessDll.log"; }
    // Compares the whole content, so one appended line shows as plainly as a truncation.
    void expectTargetUntouched() { EXPECT_EQ(readWholeFile(target()), "someone else's file\n"); }
    TempDir dir;
};

TEST_F(AppendFileTest, AbsentFileIsCreatedAndLinesAreAppended) {
    std::string reason;
    for (const char* line : {"one\n", "two\n"}) {  // each in a file opened anew
        // The second pass opens the file the first one left, so "one" survives only if opening
        // keeps the old content and writes at its end.
        AppendFile file = appendFileOpen(link(), false, reason);
        ASSERT_NE(file, NoAppendFile) << reason;
        // The length 4 fits both lines, three letters and the line feed; a line of another length
        // needs its own count.
        appendFileWrite(file, line, 4);
        appendFileClose(file);
    }
    EXPECT_EQ(readWholeFile(link()), "one\ntwo\n");
}

TEST_F(AppendFileTest, HardLinkDirectoryAndDeviceAreRefused) {
    ASSERT_TRUE(CreateHardLinkA(link().c_str(), target().c_str(), nullptr));
    struct Refusal {
        std::string path;
        const char* reason;
    };
    // The directory's expected text is empty, which find() matches at position 0, so that case
    // checks the refusal but not its wording.
    for (const Refusal& refusal : {Refusal{link(), "hard links"}, Refusal{dir.path, ""},
                                   Refusal{"NUL", "is a pipe or a device"}}) {
        std::string reason;
        EXPECT_EQ(appendFileOpen(refusal.path, false, reason), NoAppendFile) << refusal.path;
        EXPECT_NE(reason.find(refusal.reason), std::string::npos) << reason;
    }
    expectTargetUntouched();
}

// A symbolic link to the file needs a system that makes reparse points (Wine 8 makes a plain
// file instead).
TEST_F(AppendFileTest, SymbolicLinkIsNotFollowed) {
    // The result is ignored because a call that succeeds may still have made a plain file; the
    // attributes read next decide.
    CreateSymbolicLinkA(link().c_str(), target().c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    DWORD attributes = GetFileAttributesA(link().c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass the reparse-point test, so it is
    // ruled out first.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "this system made no symbolic link";
    std::string reason;
    EXPECT_EQ(appendFileOpen(link(), false, reason), NoAppendFile);
    EXPECT_NE(reason.find("reparse point"), std::string::npos) << reason;
    expectTargetUntouched();
}

// A pipe this test reads from, under a name of its own.
HANDLE pipeReader(const std::string& name) {
    // Creating the pipe does not wait for a client, so one thread can hold the reading end and
    // then open the writing end.
    return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0,
                            nullptr);
}

TEST_F(AppendFileTest, OnlyTheTraceGoesIntoAPipe) {
    // Pipe names are shared by the whole system; the process id keeps two runs at the same time
    // apart.
    std::string pipe = "\\\\.\\pipe\\pciaccess-test-" + std::to_string(GetCurrentProcessId());
    HANDLE logReader = pipeReader(pipe + "-log");
    HANDLE traceReader = pipeReader(pipe + "-trace");
    ASSERT_NE(logReader, INVALID_HANDLE_VALUE);
    ASSERT_NE(traceReader, INVALID_HANDLE_VALUE);
    std::string reason;
    EXPECT_EQ(appendFileOpen(pipe + "-log", false, reason), NoAppendFile);
    EXPECT_NE(reason.find("is a pipe or a device"), std::string::npos) << reason;
    AppendFile trace = appendFileOpen(pipe + "-trace", true, reason);
    ASSERT_NE(trace, NoAppendFile) << reason;
    // The 11 bytes fit in the pipe's 4096-byte buffer, so the write can finish before this same
    // thread reads.
    appendFileWrite(trace, "W 1B351 3A\n", 11);
    char got[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(traceReader, got, sizeof got, &read, nullptr));
    EXPECT_EQ(std::string(got, read), "W 1B351 3A\n");
    appendFileClose(trace);
    CloseHandle(logReader);
    CloseHandle(traceReader);
}

TEST_F(AppendFileTest, FailureLineAtAHardLinkIsDroppedAndTraceRefused) {
    ASSERT_TRUE(CreateHardLinkA(link().c_str(), target().c_str(), nullptr));
    setSetting("PCIACCESS_LOG", link());
    // This call returns nothing to check, so the unchanged target is the evidence that the line
    // was dropped.
    accessLogFailure("a failure");
    clearSetting("PCIACCESS_LOG");
    std::string reason;
    EXPECT_FALSE(emuTraceOpen(link(), reason));
    EXPECT_NE(reason.find("cannot open the trace file " + link()), std::string::npos) << reason;
    expectTargetUntouched();
}

}  // namespace
