// What a tool with the system's highest rights makes of the access library's places.
#include "board/library_trust.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Checks = std::vector<PlaceCheck>;

// The third field is the reason, filled only where the access is Unknown; the refusal then quotes
// it in parentheses.
const PlaceCheck SafeFile{"C:\\rxlog\\PCIAccessDll.dll", PlaceAccess::OwnersOnly, ""};
const PlaceCheck SafeFolder{"C:\\rxlog", PlaceAccess::OwnersOnly, ""};
const PlaceCheck OpenFolder{"C:\\rxlog", PlaceAccess::OthersCanWrite, ""};
const PlaceCheck UnreadableFile{"C:\\rxlog\\PCIAccessDll.dll", PlaceAccess::Unknown,
                                "Access is denied."};
const PlaceCheck UnreadableFolder{"C:\\rxlog", PlaceAccess::Unknown, "Access is denied."};

struct TrustCase {
    const char* name;
    // Order matters: the first entry other than OwnersOnly decides the message, and later ones go
    // unmentioned.
    Checks places;
    // The whole message expected; empty when no place stands in the way of loading.
    const char* refusal;
};

class LibraryRefusalTest : public ::testing::TestWithParam<TrustCase> {};

// Whole strings are compared, so the wording, the path and the bracketed reason are all pinned.
TEST_P(LibraryRefusalTest, NamesTheFirstPlaceThatIsNotSafe) {
    EXPECT_EQ(LibraryRefusal("an administrator", GetParam().places), GetParam().refusal);
}

// In theFirstPlaceIsNamed, OpenFolder at index 1 and UnreadableFolder at index 2 share the path
// C:\rxlog, so only the wording "other users can write to" shows that index 1 decided.
INSTANTIATE_TEST_SUITE_P(
    Places, LibraryRefusalTest,
    ::testing::Values(
        TrustCase{"everyPlaceSafe", {SafeFile, SafeFolder, SafeFolder}, ""},
        TrustCase{"folderOthersCanWrite",
                  {SafeFile, OpenFolder, SafeFolder},
                  "Not loaded as an administrator: other users can write to C:\\rxlog"},
        // Permissions that cannot be read are no proof of safety.
        TrustCase{"fileWhosePermissionsCannotBeRead",
                  {UnreadableFile, SafeFolder, SafeFolder},
                  "Not loaded as an administrator: cannot tell who can write to "
                  "C:\\rxlog\\PCIAccessDll.dll (Access is denied.)"},
        TrustCase{"folderWhosePermissionsCannotBeRead",
                  {SafeFile, SafeFolder, UnreadableFolder},
                  "Not loaded as an administrator: cannot tell who can write to C:\\rxlog "
                  "(Access is denied.)"},
        TrustCase{"theFirstPlaceIsNamed",
                  {SafeFile, OpenFolder, UnreadableFolder},
                  "Not loaded as an administrator: other users can write to C:\\rxlog"}),
    [](const auto& param) { return std::string(param.param.name); });

// The first argument goes into the message as given, after "Not loaded as", so the caller supplies
// any article: "an administrator" above, plain "root" here.
TEST(LibraryRefusalRootTest, NamesRootsRights) {
    EXPECT_EQ(LibraryRefusal("root", {{"/opt/rx", PlaceAccess::OthersCanWrite, ""}}),
              "Not loaded as root: other users can write to /opt/rx");
}

}  // namespace
