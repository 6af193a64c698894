#pragma once
// The fixture of the tests shared by both platforms, in their Linux programs: this build's
// Linux tools, run directly.
#include "tests/e2e/rxlog_fixture.h"

using PlatformTest = RxlogTest;
