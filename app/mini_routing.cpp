#include "app/mini_routing.h"

#include <algorithm>
#include <cstdint>

#include "app/session.h"
#include "base/app_identity.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "ui/mini/mini_player.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"

namespace {

// A kept place is used while this much of the window is on the work area, enough to grab it.
constexpr int MinimumShownWidth = 40, MinimumShownHeight = 20;

bool ReturnMaximized = false;
// Kept apart from the window's visibility: a minimised mini player is still in use.
bool InMiniMode = false;

SIZE MiniSize() { return {ScaleInt(MiniPlayerWidth), ScaleInt(MiniPlayerHeight)}; }

RECT WorkArea() {
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// In 64 bits: a kept place can be anything a 32-bit integer holds.
bool EnoughShown(POINT at) {
  const SIZE size = MiniSize();
  const RECT work = WorkArea();
  const int64_t x = at.x, y = at.y;
  const int64_t shownWidth = std::min<int64_t>(x + size.cx, work.right) - std::max<int64_t>(x, work.left);
  const int64_t shownHeight = std::min<int64_t>(y + size.cy, work.bottom) - std::max<int64_t>(y, work.top);
  return shownWidth >= ScaleInt(MinimumShownWidth) && shownHeight >= ScaleInt(MinimumShownHeight);
}

// Where the main window's caption buttons are, inside the work area.
POINT DefaultPlace() {
  const SIZE size = MiniSize();
  const RECT work = WorkArea();
  RECT main = {};
  GetWindowRect(LookupWindow(MainWindowId), &main);
  const int x = std::clamp<int>(main.right - size.cx, work.left, std::max(work.left, work.right - size.cx));
  const int y = std::clamp<int>(main.top, work.top, std::max(work.top, work.bottom - size.cy));
  return {x, y};
}

POINT FirstPlace() {
  const SessionMini kept = SavedMini();
  const POINT at = {kept.x, kept.y};
  return kept.placed && EnoughShown(at) ? at : DefaultPlace();
}

HWND MakeMiniPlayer() {
  HWND main = LookupWindow(MainWindowId);
  const POINT at = FirstPlace();
  const SIZE size = MiniSize();
  HWND mini = CreateWindowExA(0, MiniPlayerClass, AppTitle, WS_POPUP | WS_CLIPCHILDREN, at.x, at.y, size.cx,
                              size.cy, nullptr, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(main, GWLP_HINSTANCE)), nullptr);
  WindowTable[MiniPlayerId] = mini;
  if (mini) NoteMiniPlace(mini);  // the default place, when the kept one was not used
  return mini;
}

void EnterMiniMode() {
  HWND mini = LookupWindow(MiniPlayerId);
  if (!mini) mini = MakeMiniPlayer();
  if (!mini) {
    // Never no window at all: a start that hid the main window for it shows it after all.
    ShowWindow(LookupWindow(MainWindowId), ReturnMaximized ? SW_MAXIMIZE : SW_SHOW);
    return;
  }
  TooltipHide();
  ShowWindow(mini, SW_SHOW);
  ShowWindow(LookupWindow(MainWindowId), SW_HIDE);
  RefreshMiniPlayer(mini);
  InMiniMode = true;
  NoteMiniMode(true);
}

void LeaveMiniMode() {
  HWND main = LookupWindow(MainWindowId);
  TooltipHide();
  ShowWindow(main, ReturnMaximized ? SW_MAXIMIZE : SW_SHOW);
  ReturnMaximized = false;
  ShowWindow(LookupWindow(MiniPlayerId), SW_HIDE);
  InMiniMode = false;
  NoteMiniMode(false);
}

}  // namespace

bool MiniModeOn() { return InMiniMode; }

void ToggleMiniMode() {
  if (MiniModeOn()) {
    LeaveMiniMode();
  } else {
    EnterMiniMode();
  }
}

void StartInMiniMode(bool returnMaximized) {
  ReturnMaximized = returnMaximized;
  EnterMiniMode();
}

void MiniPlayerMoved() {
  if (HWND mini = LookupWindow(MiniPlayerId)) NoteMiniPlace(mini);
}

void MiniPlayerChanged(PlayerEvents) {
  if (HWND mini = LookupWindow(MiniPlayerId)) RefreshMiniPlayer(mini);
}

void RaisePlayerWindow() {
  HWND shown = LookupWindow(MiniModeOn() ? MiniPlayerId : MainWindowId);
  ShowWindow(shown, IsIconic(shown) ? SW_RESTORE : SW_SHOW);
}
