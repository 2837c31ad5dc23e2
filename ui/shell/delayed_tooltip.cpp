/*
 * Times a button's tooltip with a timer on the button's own window. That window's procedure must
 * answer WM_TIMER and call EndTooltipDelay, since a Windows timer repeats until it is killed.
 */
#include "ui/shell/delayed_tooltip.h"

#include "base/window_table.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr UINT TooltipDelayMs = 500;

}  // namespace

void StartTooltipDelay(HWND owner) {
  if (!TooltipVisible()) {
    // The same window and id replace a running timer, which starts the delay anew.
    SetTimer(owner, TooltipTimer, TooltipDelayMs, nullptr);
  }
}

void EndTooltipDelay(HWND owner) { KillTimer(owner, TooltipTimer); }

bool TooltipVisible() { return IsWindowVisible(LookupWindow(TooltipId)); }

void HideTooltipIfVisible() {
  if (TooltipVisible()) {
    TooltipHide();
  }
}

void ShowTooltipAtCursor(const std::u16string& text) {
  POINT cursor;
  GetCursorPos(&cursor);
  TooltipShow(text, cursor.x, cursor.y);
}
