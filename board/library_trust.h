#pragma once
// Whether the access library may be loaded by a tool that runs with the system's highest
// rights (root, an administrator): whatever the library runs, it runs with those rights, so it
// is not loaded when another account could have put it there. Each system's loader finds out
// who may write the library file and the folders it lives in; what follows from that, and the
// words that say so, are the same on every system.
#include <string>
#include <vector>

// Who may change what is at a place, as far as the system tells.
enum class PlaceAccess { OwnersOnly, OthersCanWrite, Unknown };

struct PlaceCheck {
    std::string place;
    PlaceAccess access;
    std::string why;  // the system's reason when its permissions could not be read
};

// Empty when every place is safe; otherwise the refusal for the first place, in the order
// given, that is not: one whose permissions cannot be read counts as one others may write.
// asWhom names the rights: "root", "an administrator".
std::string LibraryRefusal(const std::string& asWhom, const std::vector<PlaceCheck>& places);
