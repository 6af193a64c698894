#pragma once
// The fixture of the tests shared by both platforms, in their Windows programs: the Windows
// build's tools under Wine, started by the console witness.
#include "tests/e2e/windows_tool_fixture.h"

using PlatformTest = WindowsToolTest;
