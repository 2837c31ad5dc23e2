/*
 * Places the main window's children for its current size. Each child is looked up by id and
 * skipped when the lookup gives null, so a relayout can run before all of them exist.
 * LayOutMainWindow measures the window once and hands that size to the geometry helpers and the
 * steps. The order of its calls also sets the stacking.
 */
#include "ui/shell/main_layout.h"

#include "base/display_scale.h"
#include "base/window_table.h"
#include "ui/shell/window_ids.h"

namespace {

// The caption buttons keep their distance from the header's right edge.
constexpr int CaptionGroupRight = 190, CaptionGroupTop = 15;
// SWP_NOZORDER is left out on purpose of the stacking: a null insert-after handle equals HWND_TOP,
// so each SetWindowPos with these flags raises its child.
constexpr UINT RelayoutFlags = SWP_ASYNCWINDOWPOS | SWP_NOOWNERZORDER;

void SizeChild(int id, SIZE size) {
  if (HWND child = LookupWindow(id))
    SetWindowPos(child, nullptr, 0, 0, size.cx, size.cy, RelayoutFlags | SWP_NOMOVE);
}

}  // namespace

SIZE MainWindowSize(HWND main) {
  RECT rect = {};
  GetWindowRect(main, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

RECT ContentArea(SIZE window) {
  RECT area = BetweenHeaderAndBand(window);
  area.left = ScaleInt(LeftMenuWidth);
  return area;
}

RECT BetweenHeaderAndBand(SIZE window) {
  return {0, ScaleInt(HeaderHeight), window.cx, window.cy - ScaleInt(PlayerBandHeight)};
}

void PlaceChild(int id, const RECT& box) {
  if (HWND child = LookupWindow(id))
    SetWindowPos(child, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 RelayoutFlags);
}

void MoveChild(int id, POINT at) {
  if (HWND child = LookupWindow(id))
    SetWindowPos(child, nullptr, at.x, at.y, 0, 0, RelayoutFlags | SWP_NOSIZE);
}

// All four steps must be set, as they are called without a null check.
void LayOutMainWindow(HWND main, const MainLayoutSteps& steps) {
  const SIZE window = MainWindowSize(main);
  SizeChild(HeaderId, {window.cx, ScaleInt(HeaderHeight)});
  MoveChild(ButtonGroupId, {window.cx - ScaleInt(CaptionGroupRight), ScaleInt(CaptionGroupTop)});
  // Scaled as one sum, as it always was: the parts scaled apart may add up to a pixel less.
  const int menuHeight = window.cy - ScaleInt(HeaderHeight + PlayerBandHeight);
  // At 96 DPI a window 670 high gives a menu of 670 - 127 = 543, so the box ends at 60 + 543 =
  // 603, where the player band begins.
  PlaceChild(LeftMenuId,
             {0, ScaleInt(HeaderHeight), ScaleInt(LeftMenuWidth), ScaleInt(HeaderHeight) + menuHeight});
  steps.playerBar(window);
  steps.queuePanel();
  steps.contentPages(ContentArea(window));
  steps.resultRows();
  PlaceChild(LyricsPageId, BetweenHeaderAndBand(window));
}
