// The real player with the mini player: what a user does to switch to it and
// back, and to press its buttons.
#pragma once
#include <gtest/gtest.h>

#include "app/mini_routing.h"
#include "base/window_table.h"
#include "platform/testing/testing.h"
#include "ui/mini/mini_player.h"
#include "ui/shell/window_ids.h"

namespace mini_test {

inline HWND Main() { return LookupWindow(MainWindowId); }
inline HWND Mini() { return LookupWindow(MiniPlayerId); }

inline RECT RectOf(HWND hwnd) {
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  return rect;
}

inline POINT ScreenOf(HWND hwnd, POINT at) {
  ClientToScreen(hwnd, &at);
  return at;
}

inline POINT Centre(const RECT& box) { return {(box.left + box.right) / 2, (box.top + box.bottom) / 2}; }

inline void PressCtrl(int key) {
  platform_testing::KeyDown(VK_CONTROL);
  platform_testing::PressKey(key);
  platform_testing::KeyUp(VK_CONTROL);
  platform_testing::PumpMessages();
}

// A moment after the last click, so no press is taken for a double click.
inline void ClickMini(MiniButton button) {
  platform_testing::AdvanceTime(600);
  const POINT at = ScreenOf(Mini(), Centre(MiniButtonRect(button)));
  platform_testing::Click(at.x, at.y);
  platform_testing::PumpMessages();
}

// The header's mini-mode button, the fourth of the caption buttons.
inline void ClickMiniModeButton() {
  platform_testing::AdvanceTime(600);
  const POINT at = ScreenOf(LookupWindow(ButtonGroupId), {35 + 18, 18});
  platform_testing::Click(at.x, at.y);
  platform_testing::PumpMessages();
}

inline void DoubleClickMiniTitle() {
  platform_testing::AdvanceTime(600);
  const POINT at = ScreenOf(Mini(), Centre(MiniTitleRect()));
  platform_testing::DoubleClick(at.x, at.y);
  platform_testing::PumpMessages();
}

// Presses the left button at client point `from` of the mini player and moves by (dx, dy).
inline void DragMini(POINT from, int dx, int dy) {
  platform_testing::AdvanceTime(600);
  const POINT at = ScreenOf(Mini(), from);
  platform_testing::MouseMove(at.x, at.y);
  platform_testing::MouseDown(at.x, at.y);
  platform_testing::PumpMessages();
  platform_testing::MouseMove(at.x + dx / 2, at.y + dy / 2);
  platform_testing::PumpMessages();
  platform_testing::MouseMove(at.x + dx, at.y + dy);
  platform_testing::PumpMessages();
  platform_testing::MouseUp(at.x + dx, at.y + dy);
  platform_testing::PumpMessages();
}

inline HWND FocusTopLevel() {
  HWND focus = GetFocus();
  while (focus && GetParent(focus)) focus = GetParent(focus);
  return focus;
}

}  // namespace mini_test
