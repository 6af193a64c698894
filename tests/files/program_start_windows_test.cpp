// What every Windows program of the tools sets first (GuardProgramStart), in a test program of
// its own: what it sets holds for the whole process.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "toolkit/files/file_system.h"
#include "toolkit/files/program_start.h"
#include "toolkit/text/code_page_437.h"

namespace {

namespace fs = std::filesystem;

// A library put beside the program under a name the program loads without a folder: before the
// guard Windows takes it from the program's folder, after it from the system folder alone,
// where there is none ("Dynamic-Link Library Search Order" and SetDefaultDllDirectories in
// Microsoft's documentation). A drive without a disk then fails the call that touched it
// rather than raising the system's "no disk" box: SEM_FAILCRITICALERRORS, which the
// SetErrorMode documentation asks every program to set at its start.
TEST(ProgramStartTest, LibrariesComeFromTheSystemFolderAloneAndNoDiskIsAFailure) {
    const fs::path planted = fs::path(WideText(ExecutableDirectory())) / "planted_library.dll";
    fs::copy_file(PLANTED_LIBRARY, planted, fs::copy_options::overwrite_existing);
    HMODULE before = LoadLibraryW(L"planted_library.dll");
    EXPECT_NE(before, nullptr) << "Windows did not take it from the program's folder at all";
    if (before) FreeLibrary(before);

    GuardProgramStart();
    HMODULE after = LoadLibraryW(L"planted_library.dll");
    EXPECT_EQ(after, nullptr);
    if (after) FreeLibrary(after);
    EXPECT_NE(GetErrorMode() & SEM_FAILCRITICALERRORS, 0u);
    fs::remove(planted);
}

}  // namespace
