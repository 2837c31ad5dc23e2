/*
 * Builds the left menu in a new host window at a chosen dpi, and gives the menu tests ways to
 * drive it and measure what it draws. BuildAt comes first in a test: it empties the global tables,
 * makes the host, has the menu built inside it and pumps messages. The mouse helpers work in
 * screen positions and pump afterwards, so a test can check the result at once. InkBox reads
 * pixels back to find text and icons.
 */
#include "menu_fixture.h"
#include "ui/shell/window_ids.h"

#include <algorithm>

namespace menu_test {

static LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The player's classes are registered once per process, as start-up does.
static void RegisterClassesOnce() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterWindowClasses(nullptr);
  WNDCLASSEXA host = {};
  host.cbSize = sizeof host;
  host.lpfnWndProc = HostProc;
  host.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
  host.lpszClassName = "MenuTestHost";
  RegisterClassExA(&host);
}

HWND CreateHost(int dpi) {
  platform_testing::SetDisplayDpi(dpi);
  // Set before the host is made, because ScaleInt sizes it below: 120 dpi gives 1.25.
  ScaleFactor = dpi / 96.0;
  RegisterClassesOnce();
  return CreateWindowExA(0, "MenuTestHost", "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                         ScaleInt(1022), ScaleInt(670), nullptr, nullptr, nullptr, nullptr);
}

void ResetMenuTables() {
  MainMenuItems.clear();
  MyMusicItems.clear();
  MenuGroups.clear();
  // Only the menu's own entry goes; the windows of an earlier build are not destroyed here.
  WindowTable.erase(LeftMenuId);
}

RECT RectIn(HWND hwnd, HWND reference) {
  RECT rect, origin;
  GetWindowRect(hwnd, &rect);
  GetWindowRect(reference, &origin);
  OffsetRect(&rect, -origin.left, -origin.top);
  return rect;
}

POINT ScreenPointOf(HWND hwnd, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(hwnd, &point);
  return point;
}

bool IsInk(COLORREF color) {
  return GetRValue(color) < 160 && GetGValue(color) < 160 && GetBValue(color) < 160;
}

RECT InkBox(HWND hwnd, const RECT& area) {
  // Starts inside out, so the first ink pixel sets all four sides. Without ink, left stays at or
  // beyond right and the box is emptied at the end.
  RECT box = {area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (!IsInk(platform_testing::WindowPixel(hwnd, x, y))) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      // Right and bottom lie one past the last ink pixel, as in any RECT.
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  if (box.left >= box.right) SetRectEmpty(&box);
  return box;
}

void MenuTest::BuildAt(int dpi) {
  ResetMenuTables();
  host = CreateHost(dpi);
  BuildLeftMenu(nullptr, host);
  menu = LookupWindow(LeftMenuId);
  platform_testing::PumpMessages();
}

void MenuTest::TearDown() {
  // Windows live for the whole run in the player; here the host is only hidden
  // so the next test's windows are the ones under the mouse.
  if (host) ShowWindow(host, SW_HIDE);
  platform_testing::PumpMessages();
}

void MenuTest::MoveMouseAway() {
  // Inside the host, which sits at 0,0, but well right of the menu.
  platform_testing::MouseMove(ScaleInt(900), ScaleInt(600));
  platform_testing::PumpMessages();
}

void MenuTest::Click(HWND button) {
  POINT p = ScreenPointOf(button, ScaleInt(100), ScaleInt(18));
  platform_testing::Click(p.x, p.y);
  platform_testing::PumpMessages();
}

void MenuTest::Hover(HWND button, int x, int y) {
  // Unlike in Click, x and y are not scaled here.
  POINT p = ScreenPointOf(button, x, y);
  platform_testing::MouseMove(p.x, p.y);
  platform_testing::PumpMessages();
}

}  // namespace menu_test
