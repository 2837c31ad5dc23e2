/*
 * Opens, places and closes the queue panel, a child of the main window made on the first toggle
 * and afterwards only hidden. Whether it is open is read from the window's visibility, not from a
 * flag of its own. While it is open it gets the list keys and Escape ahead of the page beneath,
 * and a press elsewhere closes it.
 */
#include "app/queue_routing.h"

#include "app/page_routing.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "ui/queue/queue_panel.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/window_ids.h"

namespace {

// From the header to the player bar, at the right edge.
RECT PanelPlace() {
  RECT place = BetweenHeaderAndBand(MainWindowSize(LookupWindow(MainWindowId)));
  place.left = place.right - ScaleInt(QueuePanelWidth);
  return place;
}

HWND MakePanel() {
  HWND main = LookupWindow(MainWindowId);
  const RECT box = PanelPlace();
  HWND panel = CreateWindowExA(0, "QueuePanel", "", WS_CHILD | WS_CLIPCHILDREN, box.left, box.top,
                               box.right - box.left, box.bottom - box.top, main, nullptr,
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(main, GWLP_HINSTANCE)), nullptr);
  WindowTable[QueuePanelId] = panel;
  return panel;
}

bool Inside(HWND hwnd, POINT at) {
  if (!hwnd) return false;
  RECT box;
  GetWindowRect(hwnd, &box);
  // The press comes in the main window's client coordinates, but GetWindowRect answers in screen
  // coordinates, so the point is converted before the test.
  POINT screen = at;
  ClientToScreen(LookupWindow(MainWindowId), &screen);
  return PtInRect(&box, screen);
}

}  // namespace

bool QueuePanelOpen() {
  HWND panel = LookupWindow(QueuePanelId);
  return panel && IsWindowVisible(panel);
}

void HideQueuePanel() {
  if (QueuePanelOpen()) ShowWindow(LookupWindow(QueuePanelId), SW_HIDE);
}

void ToggleQueuePanel() {
  if (QueuePanelOpen()) {
    HideQueuePanel();
    return;
  }
  HWND panel = LookupWindow(QueuePanelId);
  if (!panel) panel = MakePanel();
  LayoutQueuePanel();
  // Raised on each opening, because the pages are siblings covering the same area.
  SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(panel, SW_SHOW);
  OpenQueuePanelOnCurrent(panel);
}

void QueuePanelSeesPress(POINT at) {
  if (!QueuePanelOpen()) return;
  // A press on the play-settings window leaves the panel open, so its playlist icon can close it;
  // hidden here first, the panel would be opened again by the toggle that follows.
  if (Inside(LookupWindow(QueuePanelId), at) || Inside(LookupWindow(PlaySettingsId), at)) return;
  HideQueuePanel();
}

bool RouteQueueKey(WPARAM key) {
  if (!QueuePanelOpen() || !(IsListKey(key) || key == VK_ESCAPE)) return false;
  SendMessageA(LookupWindow(QueuePanelId), WM_KEYDOWN, key, 0);
  // True whatever the panel did with the key, which keeps it from also moving the selection in the
  // page.
  return true;
}

void QueueChanged(PlayerEvents) {
  // A hidden panel is refreshed too; one not made yet is skipped.
  if (HWND panel = LookupWindow(QueuePanelId)) RefreshQueuePanel(panel);
}

void LayoutQueuePanel() {
  HWND panel = LookupWindow(QueuePanelId);
  if (!panel) return;
  const RECT box = PanelPlace();
  MoveWindow(panel, box.left, box.top, box.right - box.left, box.bottom - box.top, TRUE);
}
