// Starts the real program on the headless display, without its message loop.
// Start-up fills process-wide tables once, so every test needs a process of its
// own: CTest runs each test alone; a second start-up in one process is skipped.
#pragma once
#include <gtest/gtest.h>
#include "base/display_scale.h"
#include "app/win_main.h"
#include "base/window_table.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"
#include "ui/shell/window_ids.h"

namespace shell_test {

inline HINSTANCE TestInstance() {
  static char image;
  return reinterpret_cast<HINSTANCE>(&image);
}

inline bool& StartedOnce() {
  static bool started = false;
  return started;
}

// Position and size of `child` in the client coordinates of `parent`.
inline RECT RectIn(HWND child, HWND parent) {
  RECT rect = {};
  GetWindowRect(child, &rect);
  POINT origin = {0, 0};
  ClientToScreen(parent, &origin);
  OffsetRect(&rect, -origin.x, -origin.y);
  return rect;
}

inline SIZE SizeOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The screen point at client coordinates (x, y) of `window`.
inline POINT ScreenPoint(HWND window, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  return point;
}

inline HWND WindowAt(HWND window, int x, int y) { return WindowFromPoint(ScreenPoint(window, x, y)); }

inline void MoveMouseTo(HWND window, int x, int y) {
  POINT point = ScreenPoint(window, x, y);
  platform_testing::MouseMove(point.x, point.y);
  platform_testing::PumpMessages();
}

inline void ClickAt(HWND window, int x, int y) {
  POINT point = ScreenPoint(window, x, y);
  platform_testing::Click(point.x, point.y);
  platform_testing::PumpMessages();
}

inline bool QuitRequested(int* code) { return platform_testing::QuitCode(code); }

// Fixture: start-up at the display's DPI (96 unless a test sets another first).
class Started : public ::testing::Test {
 protected:
  void StartAt(int dpi) {
    if (StartedOnce())
      GTEST_SKIP() << "start-up already ran in this process; run each test alone (ctest does)";
    StartedOnce() = true;
    platform_testing::SetDisplayDpi(dpi);
    ASSERT_TRUE(StartUp(TestInstance())) << "the main window was not created";
    platform_testing::PumpMessages();
    main = LookupWindow(MainWindowId);
    header = LookupWindow(HeaderId);
    group = LookupWindow(ButtonGroupId);
    ASSERT_NE(main, nullptr);
  }
  void SetUp() override { StartAt(96); }

  HWND main = nullptr;
  HWND header = nullptr;
  HWND group = nullptr;
};

}  // namespace shell_test
