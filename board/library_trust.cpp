/*
 * Turns the places a loader has checked into a single refusal sentence, whose emptiness is what
 * the loader tests before it loads the library.
 */
#include "board/library_trust.h"

std::string LibraryRefusal(const std::string& asWhom, const std::vector<PlaceCheck>& places) {
    const std::string refused = "Not loaded as " + asWhom + ": ";
    for (const PlaceCheck& check : places) {
        // No default: a new PlaceAccess value without its own case would pass like OwnersOnly.
        switch (check.access) {
            case PlaceAccess::OwnersOnly:
                break;
            case PlaceAccess::OthersCanWrite:
                return refused + "other users can write to " + check.place;
            case PlaceAccess::Unknown:
                return refused + "cannot tell who can write to " + check.place + " (" + check.why +
                       ")";
        }
    }
    // Also reached with no places at all, which therefore counts as permission to load.
    return {};
}
