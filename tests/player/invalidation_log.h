// Which windows were invalidated, in order: the test program is linked with
// InvalidateRect wrapped (see tests/CMakeLists.txt), and the wrapper records
// each call before the real InvalidateRect runs.
#pragma once
#include <vector>
#include "platform/win32_types.h"

namespace test_fixture {
std::vector<HWND>& InvalidatedWindows();
}
