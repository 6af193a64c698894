#pragma once
// The Windows loader's judgement of who may replace the access library or a folder it lives
// in (library_loader_win32.cpp), on an owner and permissions as the system reports them.
#include <windows.h>

// Whether an account other than the administrators, the system itself, the installer service
// (TrustedInstaller) and the account the tool runs as may replace what has this owner and
// these permissions: by owning it (an owner may always change the permissions), by an entry
// that lets it write, delete or change the permissions, or because there are no permissions
// (null: everybody may do everything).
bool OthersMayReplace(PSID owner, PACL permissions);
