// Who may replace the access library beside a tool run as an administrator: only the
// administrators, the system, the installer service and the tool's own account may write the
// library or its folder, or own them. Any other account or group makes it refused, through an
// entry of its permissions that lets it write, delete or change them, or as its owner, whom
// Windows always lets change the permissions ("Ownership of Objects" and "Access Control
// Lists" in Microsoft's documentation). Wine keeps no permissions of its own on files, so the
// judgement is shown on permissions made here.
#include <windows.h>
// after windows.h
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/library_permissions_win32.h"

namespace {

using Sid = std::vector<BYTE>;

Sid sidOf(const wchar_t* text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text, &sid)) return {};
    Sid bytes(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    LocalFree(sid);
    return bytes;
}

struct Entry {
    const wchar_t* account;
    ACCESS_MASK rights;
    BYTE flags;
};

struct PermissionCase {
    const char* name;
    const wchar_t* owner;
    std::vector<Entry> entries;
    bool othersMayReplace;
};

const wchar_t* const Administrators = L"BA";
const wchar_t* const System = L"SY";
const wchar_t* const TrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const wchar_t* const BackupOperators = L"BO";
const wchar_t* const SomeUser = L"S-1-5-21-1111111111-2222222222-3333333333-1001";

class OthersMayReplaceTest : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(OthersMayReplaceTest, OnlyTheTrustedMayReplace) {
    Sid owner = sidOf(GetParam().owner);
    ASSERT_FALSE(owner.empty());
    std::vector<Sid> accounts;
    for (const Entry& entry : GetParam().entries)
        accounts.push_back(sidOf(entry.account));
    alignas(DWORD) BYTE list[1024];
    auto* permissions = reinterpret_cast<PACL>(list);
    ASSERT_TRUE(InitializeAcl(permissions, sizeof list, ACL_REVISION));
    for (size_t i = 0; i < accounts.size(); ++i)
        ASSERT_TRUE(AddAccessAllowedAceEx(permissions, ACL_REVISION, GetParam().entries[i].flags,
                                          GetParam().entries[i].rights, accounts[i].data()));
    EXPECT_EQ(OthersMayReplace(owner.data(), permissions), GetParam().othersMayReplace);
}

INSTANTIATE_TEST_SUITE_P(
    Places, OthersMayReplaceTest,
    ::testing::Values(
        PermissionCase{"programFiles",
                       TrustedInstaller,
                       {{TrustedInstaller, FILE_ALL_ACCESS, 0},
                        {System, FILE_ALL_ACCESS, 0},
                        {Administrators, FILE_ALL_ACCESS, 0},
                        {L"BU", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, 0}},
                       false},
        PermissionCase{"ownedByTheAdministrators", Administrators, {}, false},
        PermissionCase{
            "anotherGroupMayWrite",
            Administrators,
            {{Administrators, FILE_ALL_ACCESS, 0}, {BackupOperators, FILE_WRITE_DATA, 0}},
            true},
        PermissionCase{
            "anotherUserMayChangeThePermissions", Administrators, {{SomeUser, WRITE_DAC, 0}}, true},
        PermissionCase{
            "ownedByAnotherUser", SomeUser, {{Administrators, FILE_ALL_ACCESS, 0}}, true},
        // An entry only for what a folder will hold does not apply to the folder itself.
        PermissionCase{"anEntryForWhatTheFolderWillHold",
                       Administrators,
                       {{L"WD", FILE_ALL_ACCESS, INHERIT_ONLY_ACE | OBJECT_INHERIT_ACE}},
                       false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(OthersMayReplaceNoPermissionsTest, NoPermissionsAtAllLetEverybodyReplace) {
    Sid owner = sidOf(Administrators);
    EXPECT_TRUE(OthersMayReplace(owner.data(), nullptr));
}

}  // namespace
