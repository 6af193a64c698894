// Loading the access library as root: refused when other accounts could have changed it.
#include "board/access_binding.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "board/board_open.h"
#include "board/board_screen.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/files/program_directory.h"

namespace {

namespace fs = std::filesystem;

// A library that binds (it lacks only ReadB), copied under the name the tool loads.
const std::string BindingLibrary = STUB_LIBRARIES "/without_ReadB/libPCIAccessDll.so";

// Which place the refusal names.
enum class Named { Nothing, Folder, Library, LinkedFolder };

// One row of the table: the permissions to set, and the place the refusal must name, or Nothing
// when the library must load.
struct TrustCase {
    const char* name;
    mode_t folderMode;
    mode_t libraryMode;
    bool linked;  // the tool's folder holds a link to the library in the folder above
    Named named;
};

// The tool's folder with the library in it, each with its permissions; or, when linked, a
// folder of the tool's own (writable by its owner only) holding a symbolic link to it.
class LibraryTrustTest : public ::testing::TestWithParam<TrustCase> {
  protected:
    // Builds the folders and files first, then sets the permissions, and points the program
    // directory at the tool's folder last.
    void SetUp() override {
        ASSERT_EQ(geteuid(), 0u) << "the tool runs as root on a real board";
        folder = makeFolder();
        library = folder + "/libPCIAccessDll.so";
        fs::copy_file(BindingLibrary, library);
        toolFolder = folder;
        // The tool's own folder keeps the 0700 that mkdtemp gives it, so in a linked case a
        // refusal can only come from where the link leads.
        if (GetParam().linked) {
            toolFolder = makeFolder();
            fs::create_symlink(library, toolFolder + "/libPCIAccessDll.so");
        }
        // An explicit chmod sets the mode exactly, whereas the umask could strip the group and
        // other write bits from a mode given at creation.
        ASSERT_EQ(chmod(library.c_str(), GetParam().libraryMode), 0);
        ASSERT_EQ(chmod(folder.c_str(), GetParam().folderMode), 0);
        SetProgramDirectory(toolFolder);
    }
    void TearDown() override {
        if (accessLibHandle) ClosePcieDllAccess();
        // The program directory outlives this test, so it is put back for the tests that follow.
        SetProgramDirectory(home);
        fs::remove_all(folder);
        // Without a link this is the folder just removed; remove_all does not count a missing path
        // as an error.
        fs::remove_all(toolFolder);
    }

    static std::string makeFolder() {
        // A writable array, since mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/rxlog_trust_XXXXXX";
        return mkdtemp(pattern);
    }
    static std::string refusal(const std::string& place) {
        return "Not loaded as root: other users can write to " + place;
    }

    // Initialised when the fixture is constructed, before SetUp changes the directory.
    std::string home = ProgramDirectory();
    std::string folder;
    std::string library;
    std::string toolFolder;
};

TEST_P(LibraryTrustTest, AsRootLoadsOnlyWhatNoOtherAccountCouldChange) {
    const TrustCase& c = GetParam();
    int32_t result = InitPcieDllAccess();
    switch (c.named) {
        case Named::Nothing:
            EXPECT_EQ(result, 0);
            EXPECT_NE(accessLibHandle, nullptr);
            EXPECT_EQ(accessLibRefusal, "");
            break;
        // Both cases expect the folder holding the real library. For a link that is the folder it
        // leads to, not the tool's folder where the link stands.
        case Named::Folder:
        case Named::LinkedFolder:
            EXPECT_EQ(result, DllNotLoaded);
            EXPECT_EQ(accessLibRefusal, refusal(folder));
            break;
        case Named::Library:
            EXPECT_EQ(result, DllNotLoaded);
            EXPECT_EQ(accessLibRefusal, refusal(library));
            break;
    }
    // A refused library must not stay loaded, so no handle may be left.
    if (result == DllNotLoaded) {
        EXPECT_EQ(accessLibHandle, nullptr);
    }
}

// Write permission for group or others is what refuses: 0775 has the group's bit (020), 0757 the
// others' (002). The sticky folder, 01777, passes although everyone can write to it, because there
// other accounts cannot rename or delete a file root owns.
INSTANTIATE_TEST_SUITE_P(
    Permissions, LibraryTrustTest,
    ::testing::Values(TrustCase{"ordinaryFolder", 0755, 0755, false, Named::Nothing},
                      TrustCase{"folderOnlyItsOwnerCanEnter", 0700, 0644, false, Named::Nothing},
                      TrustCase{"stickyFolderEveryoneCanWrite", 01777, 0755, false, Named::Nothing},
                      TrustCase{"folderEveryoneCanWrite", 0777, 0755, false, Named::Folder},
                      TrustCase{"folderItsGroupCanWrite", 0775, 0755, false, Named::Folder},
                      TrustCase{"libraryEveryoneCanWrite", 0755, 0757, false, Named::Library},
                      TrustCase{"libraryItsGroupCanWrite", 0755, 0775, false, Named::Library},
                      TrustCase{"linkIntoAnOrdinaryFolder", 0755, 0755, true, Named::Nothing},
                      TrustCase{"linkIntoAFolderEveryoneCanWrite", 0777, 0755, true,
                                Named::LinkedFolder}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(LibraryTrustOtherUserTest, AnotherUserLoadsFromAFolderEveryoneCanWrite) {
    char pattern[] = "/tmp/rxlog_trust_XXXXXX";
    std::string folder = mkdtemp(pattern);
    fs::copy_file(BindingLibrary, folder + "/libPCIAccessDll.so");
    // Opens up mkdtemp's 0700, which would keep the other account from reaching the library at
    // all.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    // The block runs in a child process, so neither the changed user nor the program directory
    // reaches later tests. Status 2 means the user could not be changed, 1 that the library was
    // refused or did not bind.
    EXPECT_EXIT(
        {
            SetProgramDirectory(folder);
            if (seteuid(65534) != 0) _exit(2);  // nobody
            _exit(InitPcieDllAccess() == 0 && accessLibRefusal.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    fs::remove_all(folder);
}

// Run as root, the same open folder stops the start-up. The pattern wants the general failure line
// first, the reason directly below it, then only blank lines and the cursor at 3,1, the line after
// those two.
TEST(LibraryTrustStartUpTest, PrintsTheBindingLineAndUnderItWhy) {
    char pattern[] = "/tmp/rxlog_trust_XXXXXX";
    std::string folder = mkdtemp(pattern);
    fs::copy_file(BindingLibrary, folder + "/libPCIAccessDll.so");
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    // The key is queued before the board is opened because the failure waits for one; the expected
    // exit status is 0 even though the opening failed.
    EXPECT_EXIT(
        {
            headlessOpen();
            BoardDefaults();
            headlessShowScreenAtExit();
            headlessType("k", 3000);
            SetProgramDirectory(folder);
            OpenPcieBoard();
        },
        ::testing::ExitedWithCode(0),
        "^InitPcieDllAccess failed - invalid dll handle\n"
        "Not loaded as root: other users can write to " +
            folder + "\n(\n)*cursor 3,1\n$");
    fs::remove_all(folder);
}

}  // namespace
