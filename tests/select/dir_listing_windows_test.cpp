// The file system on Windows as the selector and the viewer see it: the entries' own attribute
// bits, the dot entries as the system lists them, drive letters and backslash paths, names in
// code page 437.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/select/scratch_dir.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/files/file_lookup.h"
#include "toolkit/files/file_system.h"
#include "toolkit/select/dir_listing.h"
#include "toolkit/select/name_list.h"
#include "toolkit/text/code_page_437.h"

namespace {

namespace fs = std::filesystem;

// Returning true asks for the next entry, so the map holds all that the mask and pattern let
// through.
std::map<std::string, int> listed(const std::string& pattern, int mask) {
    std::map<std::string, int> entries;
    ListDirEntries(pattern, mask, [&](const std::string& name, int attributes) {
        entries[name] = attributes;
        return true;
    });
    return entries;
}

// A failed ASSERT returns from this helper only; the calling test records the failure but runs on.
void setAttributes(const std::string& name, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(WideText(name).c_str(), attributes)) << name;
}

class WindowsListingTest : public ScratchDirTest {};

TEST_F(WindowsListingTest, EntriesCarryTheirOwnAttributeBits) {
    makeFile("plain.txt");
    makeFile("hidden.txt");
    makeFile("system.txt");
    makeFile("locked.txt");
    makeDir("sub");
    // SetFileAttributesW replaces the whole set of attributes, so the archive bit the system gives
    // a new file has to be named again to stay.
    setAttributes("hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    setAttributes("system.txt", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    setAttributes("locked.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    std::map<std::string, int> expected = {{".", AttrDirectory},
                                           {"..", AttrDirectory},
                                           {"plain.txt", AttrArchive},
                                           {"hidden.txt", AttrHidden | AttrArchive},
                                           {"sub", AttrDirectory},
                                           {"system.txt", AttrSystem | AttrArchive},
                                           {"locked.txt", AttrReadOnly | AttrArchive}};
    // Hidden and system entries come through here because 63 allows their bits. The dot entries
    // carry the directory bit alone.
    EXPECT_EQ(listed("*.*", 63), expected);
    // The printout's mask: read-only and archive only.
    EXPECT_EQ(listed("*.TXT", 33),
              (std::map<std::string, int>{{"plain.txt", AttrArchive},
                                          {"locked.txt", AttrReadOnly | AttrArchive}}));
    // DeleteFile refuses a read-only file, so the attribute is lifted before the scratch directory
    // is cleared away.
    setAttributes("locked.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsListingTest, HiddenAndSystemFilesAreNoFilesToTheViewer) {
    makeFile("hidden.txt");
    setAttributes("hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    // The file is there and could be opened by name, yet FileExists answers no because of its
    // hidden attribute. A directory gets the same answer, even with a file's extension.
    EXPECT_FALSE(FileExists("hidden.txt"));
    makeDir("folder.txt");
    EXPECT_FALSE(FileExists("folder.txt"));
}

TEST_F(WindowsListingTest, ADrivesRootListsNoDotEntries) {
    ASSERT_TRUE(ChangeDirectory("C:\\"));
    EXPECT_EQ(CurrentDirPath(), "C:\\");
    // Windows keeps no dot entries in a drive's root, and the listing adds none, unlike the POSIX
    // listing, which puts both first at the root too. The check for a listing that is not empty
    // keeps the two counts below from passing on a failed listing.
    std::map<std::string, int> entries = listed("*.*", 63);
    EXPECT_FALSE(entries.empty());
    EXPECT_EQ(entries.count("."), 0u);
    EXPECT_EQ(entries.count(".."), 0u);
}

TEST_F(WindowsListingTest, PathsHaveDriveLettersAndBackslashes) {
    makeDir("work");
    ASSERT_TRUE(ChangeDirectory("work"));
    std::string here = CurrentDirPath();
    EXPECT_EQ(here, scratch + "\\work");
    // The two characters after the drive letter, whatever the letter is.
    EXPECT_EQ(here.substr(1, 2), ":\\");
    EXPECT_EQ(FullPath("a.txt"), here + "\\a.txt");
    // A path that already starts at a drive is returned as it is, not joined to the working
    // directory.
    EXPECT_EQ(FullPath("C:\\x\\a.txt"), "C:\\x\\a.txt");
    // Needs a machine on which drive Z: exists; without one the assertion stops the test.
    ASSERT_TRUE(ChangeDirectory(DriveRoot('Z')));
    EXPECT_EQ(CurrentDirPath(), "Z:\\");
}

// A drive that is not there, or a name that is no directory, leaves the directory alone.
TEST_F(WindowsListingTest, RefusedChangesLeaveTheDirectory) {
    makeFile("file.txt");
    // Three ways to fail: a drive that must be absent on the test machine, a name that is a file,
    // and a name that is nothing. The check after the loop shows that none of them moved the
    // process.
    for (const char* path : {"Q:\\", "file.txt", "missing"})
        EXPECT_FALSE(ChangeDirectory(path)) << path;
    EXPECT_EQ(CurrentDirPath(), scratch);
    EXPECT_TRUE(MakeDirectory(JoinPath(scratch, "made")));
    // A second attempt at the same name fails: a directory already there does not count as made.
    EXPECT_FALSE(MakeDirectory(JoinPath(scratch, "made")));
    EXPECT_FALSE(MakeDirectory("Q:\\made"));
}

struct RootCase {
    const char* path;
    const char* root;
};

class WindowsRootRule : public ::testing::TestWithParam<RootCase> {};

// "." goes to the root of the drive: the path up to and with its first backslash; a network
// path has no drive root.
TEST_P(WindowsRootRule, IsTheDrivesRoot) {
    EXPECT_EQ(RootOfDirectory(GetParam().path), GetParam().root);
}

// In the first case the root ends with the first backslash, after "C:". The network path starts
// with a backslash, and its answer is empty rather than "\\".
INSTANTIATE_TEST_SUITE_P(Paths, WindowsRootRule,
                         ::testing::Values(RootCase{"C:\\WORK\\LOGS", "C:\\"},
                                           RootCase{"C:\\", "C:\\"},
                                           RootCase{"\\\\server\\share", ""}));

struct SplitCase {
    const char* path;
    const char* directory;
    const char* name;
};

class WindowsSplitPath : public ::testing::TestWithParam<SplitCase> {};

TEST_P(WindowsSplitPath, SplitsAtTheLastBackslash) {
    std::string directory = "old", name = "old";
    SplitPathName(GetParam().path, directory, name);
    EXPECT_EQ(directory, GetParam().directory);
    EXPECT_EQ(name, GetParam().name);
}

// A file in a drive's root gives "C:" without the backslash, so the directory part is not itself
// the path of the root. Forward slashes do not split: the whole text stays in the name.
INSTANTIATE_TEST_SUITE_P(Paths, WindowsSplitPath,
                         ::testing::Values(SplitCase{"C:\\LOG\\A.TXT", "C:\\LOG", "A.TXT"},
                                           SplitCase{"C:\\A.TXT", "C:", "A.TXT"},
                                           SplitCase{"A.TXT", "", "A.TXT"},
                                           SplitCase{"C:/LOG/A.TXT", "", "C:/LOG/A.TXT"}));

TEST(WindowsJoinPathTest, DoesNotDoubleTheRootBackslash) {
    // A directory that already ends in a backslash, as a drive's root does, gets no second one.
    EXPECT_EQ(JoinPath("C:\\", "WORK"), "C:\\WORK");
    EXPECT_EQ(JoinPath("C:\\WORK", "LOGS"), "C:\\WORK\\LOGS");
}

// Names reach the screen in code page 437, as the console shows them and as they are typed.
TEST_F(WindowsListingTest, NamesAreInTheConsolesCodePage) {
    // Created through the wide call, so that the name on disk does not depend on the conversion
    // under test. The u with two dots is U+00FC in Unicode and byte 81 hex in code page 437.
    HANDLE file = CreateFileW(L"M\u00FCller.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // The hex escape ends before the "l", which is no hex digit; a letter from a to f there would
    // be taken into the escape.
    EXPECT_EQ(listed("*.TXT", 47).count("M\x81ller.txt"), 1u);
    // The look-up ignores letter case, as the file system does, also around the converted byte.
    EXPECT_TRUE(FileExists("m\x81LLER.TXT"));
    FileHandle opened = OpenFileForReading("M\x81ller.txt");
    EXPECT_NE(opened, NoFile);
    if (opened != NoFile) CloseFile(opened);
}

// A name with a character the code page lacks goes by its short name, which opens the file.
TEST_F(WindowsListingTest, NamesTheCodePageCannotSpellGoByTheirShortNames) {
    // Code page 437 has the second letter but lacks the first and the fourth. The test relies on
    // the volume making short names; where that is turned off there is no other name to fall back
    // on.
    HANDLE file = CreateFileW(L"\u0141\u00F3d\u017A log.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    std::map<std::string, int> entries = listed("*.TXT", 47);
    ASSERT_EQ(entries.size(), 1u);
    const std::string name = entries.begin()->first;
    EXPECT_EQ(name.find('?'), std::string::npos) << name;
    FileHandle opened = OpenFileForReading(name);
    EXPECT_NE(opened, NoFile) << name;
    if (opened != NoFile) CloseFile(opened);
    EXPECT_TRUE(FileExists(name));
}

TEST_F(WindowsListingTest, PrintoutHeaderIsTheDirectoryWithABackslash) {
    // The console has to be open before the printout writes to it and before its cells are read
    // back.
    headlessOpen();
    makeFile("a.txt");
    PrintFileList("TXT", 16, false);
    const std::string header = "Files: " + scratch + "\\*.TXT";
    // One cell more than the header is read, to show that a blank follows it and nothing runs on.
    EXPECT_EQ(headlessText(1, 1, static_cast<int>(header.size()) + 1), header + " ");
}

// The save's new file: made only where nothing is, not even a link, and put in place over the
// old log in one step.
TEST_F(WindowsListingTest, NewFilesAreExclusiveAndReplaceTheOldInOneStep) {
    FileHandle made = CreateNewFile("SerLog.txt.1.tmp");
    ASSERT_NE(made, NoFile);
    // The name is still held by the first handle; the refusal has to be told apart from other
    // failures, which NameTakenError does from the error code.
    EXPECT_EQ(CreateNewFile("SerLog.txt.1.tmp"), NoFile);
    EXPECT_TRUE(NameTakenError(LastFileError())) << LastFileError();
    EXPECT_TRUE(WriteToFile(made, "new", 3));
    EXPECT_TRUE(FlushFileToDisk(made));
    // Closed before the move: a file still open without delete sharing cannot be renamed on
    // Windows.
    EXPECT_TRUE(CloseFile(made));
    std::ofstream("SerLog.txt", std::ios::binary) << "old log";
    EXPECT_TRUE(PutFileInPlace("SerLog.txt.1.tmp", "SerLog.txt"));
    std::ifstream in("SerLog.txt", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "new");
    EXPECT_FALSE(fs::exists("SerLog.txt.1.tmp"));
    // Here the folder is missing, so creation fails as well, but the error must not count as a
    // taken name. A caller that tries another name on a taken one would otherwise go on for
    // nothing.
    EXPECT_EQ(CreateNewFile("missing\\SerLog.txt"), NoFile);
    EXPECT_FALSE(NameTakenError(LastFileError()));
}

TEST(WindowsRandomBytesTest, TwoDrawsDiffer) {
    unsigned char first[16] = {}, second[16] = {};
    ASSERT_TRUE(SystemRandomBytes(first, sizeof first));
    ASSERT_TRUE(SystemRandomBytes(second, sizeof second));
    // Both buffers start as zeros, so a call that reports success without filling them makes them
    // equal and fails here. Two honest draws of 16 bytes agree by chance once in 2 to the 128th.
    EXPECT_NE(std::string(first, first + 16), std::string(second, second + 16));
}

// Another program holding the log open without letting it be replaced: the old log stays, and
// the reason is the system's, in a line.
TEST_F(WindowsListingTest, ALogHeldOpenElsewhereIsNotReplaced) {
    std::ofstream("SerLog.txt", std::ios::binary) << "old log";
    std::ofstream("new.tmp", std::ios::binary) << "new";
    // Sharing is granted for reading only. Without FILE_SHARE_DELETE, the system refuses to
    // replace or rename the file while this handle is open.
    HANDLE holder = CreateFileW(L"SerLog.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(PutFileInPlace("new.tmp", "SerLog.txt"));
    // Taken before CloseHandle, which may change the system's last error.
    int error = LastFileError();
    CloseHandle(holder);
    EXPECT_TRUE(error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) << error;
    std::string reason = FileErrorText(error);
    EXPECT_FALSE(reason.empty());
    // System messages usually end in a line break, which has to be gone for the reason to fit in
    // one line.
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    std::ifstream in("SerLog.txt", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old log");
}

TEST(WindowsProgramDirectoryTest, IsTheExecutablesFolder) {
    wchar_t exe[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder(exe, length);
    // Cuts at the last backslash and drops it too: C:\T\x.exe becomes C:\T.
    folder.resize(folder.rfind(L'\\'));
    std::string expected;
    NarrowText(folder, expected);
    EXPECT_EQ(ExecutableDirectory(), expected);
}

}  // namespace
