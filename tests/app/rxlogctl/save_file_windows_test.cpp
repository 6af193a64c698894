// save FILE on Windows with what a user may name: a folder or a device is refused and left as
// it was, with nothing written; a symbolic link stays a link and the file it leads to gets
// the log.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/rxlogctl/ctl_commands.h"
#include "app/rxlogctl/save_file.h"
#include "tests/app/rxlogctl/save_file_fixture.h"
#include "tests/app/save_log_fixture.h"
#include "toolkit/files/file_system.h"

namespace {

namespace fs = std::filesystem;

class WindowsSaveFileTest : public SaveFileFixture {
  protected:
    CtlResult save(const std::string& named) {
        CtlRequest request;
        request.command = "save";
        request.operands = {named};
        CtlResult result;
        std::string target = CtlSaveTarget(request, result);
        return RunCtlCommand(request, target);
    }
};

TEST_F(WindowsSaveFileTest, AFolderIsRefusedWithTheSystemsReason) {
    fs::create_directory(dir / "taken.log");
    std::set<std::string> before = namesIn(dir);
    std::string named = (dir / "taken.log").string();
    CtlResult result = save(named);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.error, named + " not saved: " + systemErrorText(ERROR_ACCESS_DENIED) + "\n");
    EXPECT_TRUE(fs::is_directory(dir / "taken.log"));
    EXPECT_EQ(namesIn(dir), before);
    EXPECT_EQ(emulatedBoardAccesses().back(), "W 1B350 04");
}

TEST_F(WindowsSaveFileTest, TheNullDeviceIsRefused) {
    CtlResult result = save("NUL");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.error, FullPath("NUL") + " not saved: Not a regular file.\n");
    EXPECT_EQ(emulatedBoardAccesses().back(), "W 1B350 04");
}

// A name Windows takes for a device, wherever it stands and whatever its extension, is
// refused under the name as typed, not the device's own path (\\.\NUL); one the system cannot
// make a full path of is refused with a reason, not "success".
struct NamedCase {
    const char* name;
    DWORD systemError;  // 0: no error of the system's, the name is a device's
};

class WindowsSaveNameTest : public WindowsSaveFileTest,
                            public ::testing::WithParamInterface<NamedCase> {};

TEST_P(WindowsSaveNameTest, IsRefusedUnderTheTypedName) {
    std::set<std::string> before = namesIn(dir);
    CtlRequest request;
    request.command = "save";
    request.operands = {GetParam().name};
    CtlResult result;
    std::string target = CtlSaveTarget(request, result);
    if (result.exitStatus == 0) result = RunCtlCommand(request, target);
    EXPECT_EQ(result.exitStatus, 1);
    std::string reason = GetParam().systemError ? systemErrorText(GetParam().systemError)
                                                : std::string("Not a regular file.");
    EXPECT_EQ(result.error, std::string(GetParam().name) + " not saved: " + reason + "\n");
    EXPECT_EQ(namesIn(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsSaveNameTest,
                         ::testing::Values(NamedCase{"NUL.txt", 0}, NamedCase{"CON", 0},
                                           NamedCase{"com1.log", 0},
                                           NamedCase{" ", ERROR_INVALID_NAME}),
                         [](const auto& param) {
                             std::string name;
                             for (const char* c = param.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(WindowsSaveFileTest, ALinkStaysALinkAndTheFileItLeadsToGetsTheLog) {
    fs::create_directory(dir / "runs");
    std::ofstream(dir / "runs" / "run42.log") << "the previous run";
    std::wstring link = (dir / "latest.log").wstring();
    CreateSymbolicLinkW(link.c_str(), (dir / "runs" / "run42.log").wstring().c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Wine says yes and makes nothing; Windows without developer mode or an administrator
    // refuses.
    DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no symbolic links can be made here";
    CtlResult result = save((dir / "latest.log").string());
    EXPECT_EQ(result.exitStatus, 0) << result.error;
    EXPECT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(readFile(dir / "runs" / "run42.log").size(), 8243u);
    EXPECT_EQ(namesIn(dir / "runs"), std::set<std::string>{"run42.log"});
}

// Wine makes no symbolic links, so where a link leads is read from reparse data made here,
// laid out as Microsoft's documentation of REPARSE_DATA_BUFFER has it: the tag, the data's
// length, a reserved word, the substitute name's offset and length, the print name's, then
// for a symbolic link its flags (SYMLINK_FLAG_RELATIVE), and the names.
std::string reparseData(ULONG tag, const std::wstring& substitute, ULONG flags = 0) {
    std::string data;
    auto put = [&](const void* bytes, size_t size) {
        data.append(static_cast<const char*>(bytes), size);
    };
    USHORT nameBytes = static_cast<USHORT>(substitute.size() * 2);
    USHORT header[6] = {0, 0, 0, nameBytes, nameBytes, 0};
    put(&tag, 4);
    put(header, sizeof header);
    if (tag == IO_REPARSE_TAG_SYMLINK) put(&flags, 4);
    put(substitute.data(), nameBytes);
    put(substitute.data(), nameBytes);  // the print name, which the target is not taken from
    return data;
}

struct LinkCase {
    const char* name;
    std::string data;
    std::wstring target;
};

class ReparseTargetTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ReparseTargetTest, IsWhereTheLinkLeads) {
    EXPECT_EQ(ReparseTarget(L"C:\\logs\\latest.log", GetParam().data), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ReparseTargetTest,
    ::testing::Values(
        LinkCase{"absolute", reparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\D:\\runs\\run42.log"),
                 L"D:\\runs\\run42.log"},
        LinkCase{"relative",
                 reparseData(IO_REPARSE_TAG_SYMLINK, L"..\\runs\\run42.log", SYMLINK_FLAG_RELATIVE),
                 L"C:\\logs\\..\\runs\\run42.log"},
        LinkCase{"network", reparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\UNC\\bench\\logs\\a.log"),
                 L"\\\\bench\\logs\\a.log"},
        LinkCase{"junction", reparseData(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\D:\\runs"),
                 L"D:\\runs"},
        LinkCase{"anotherKind", reparseData(IO_REPARSE_TAG_DEDUP, L"\\??\\D:\\runs"), L""},
        LinkCase{"cutShort",
                 reparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\D:\\runs\\run42.log").substr(0, 24),
                 L""}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
