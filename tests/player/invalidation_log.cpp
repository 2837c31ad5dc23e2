/*
 * Keeps one process-wide list of windows, appended to by the linker's InvalidateRect wrapper and
 * never emptied here, so a test clears it before the calls it checks.
 */
#include "invalidation_log.h"

// The mangled name of InvalidateRect(HWND, const RECT*, BOOL).
extern "C" BOOL __real__Z14InvalidateRectP6HWND__PK4RECTi(HWND hwnd, const RECT* rect, BOOL erase);

extern "C" BOOL __wrap__Z14InvalidateRectP6HWND__PK4RECTi(HWND hwnd, const RECT* rect, BOOL erase) {
  test_fixture::InvalidatedWindows().push_back(hwnd);
  return __real__Z14InvalidateRectP6HWND__PK4RECTi(hwnd, rect, erase);
}

namespace test_fixture {
std::vector<HWND>& InvalidatedWindows() {
  static std::vector<HWND> windows;
  return windows;
}
}  // namespace test_fixture
