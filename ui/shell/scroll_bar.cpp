/*
 * Turns a scroll offset into a thumb and a dragged thumb back into an offset, paints the bar, and
 * computes the steps of wheel and smooth scrolling. The functions keep no state: the caller holds
 * the offset, the target and the grab point. ScrollThumb and ScrollForThumbAt share ThumbHeight,
 * so that drawing and dragging agree.
 */
#include "ui/shell/scroll_bar.h"

#include <algorithm>
#include <cstdint>

#include "base/display_scale.h"

namespace {

constexpr COLORREF ThumbColor = RGB(210, 210, 210);
constexpr COLORREF ThumbHotColor = RGB(170, 170, 170);
constexpr COLORREF TrackHotColor = RGB(245, 245, 245);
constexpr int BarWidth = 6, BarHotWidth = 10, BarHitWidth = 12, MinThumb = 30;  // 96 DPI

// The thumb takes the share of the bar that the view takes of the content: 600 over 2400 gives
// 150. Over 24000 it would be 15, so the scaled minimum of 30 applies.
int ThumbHeight(RECT client, int contentHeight) {
  return std::max(ScaleInt(MinThumb),
                  int(int64_t(client.bottom) * client.bottom / std::max(1, contentHeight)));
}

}  // namespace

int ScrollBarHitWidth() { return ScaleInt(BarHitWidth); }

int MaxScrollOf(int contentHeight, int viewHeight) { return std::max(0, contentHeight - viewHeight); }

RECT ScrollThumb(RECT client, int contentHeight, int scrollY, bool wide) {
  const int width = ScaleInt(wide ? BarHotWidth : BarWidth);
  const int height = ThumbHeight(client, contentHeight);
  const int range = std::max(1, MaxScrollOf(contentHeight, client.bottom));
  // With a client of 600, content of 2400 and scrollY 900, the thumb's 150 leaves 450 to travel:
  // 450 * 900 / 1800 puts its top at 225. The 64-bit product avoids overflow on long lists.
  const int top = int(int64_t(client.bottom - height) * scrollY / range);
  return {client.right - width, top, client.right - ScaleInt(2), top + height};
}

void PaintScrollBar(PaintTools& tools, RECT client, int contentHeight, int scrollY, bool wide) {
  if (MaxScrollOf(contentHeight, client.bottom) == 0) return;
  UseNullPen(tools);
  if (wide) {
    UseBrush(tools, TrackHotColor);
    Rectangle(tools.hdc, client.right - ScaleInt(BarHotWidth), 0, client.right + 1, client.bottom + 1);
  }
  const RECT thumb = ScrollThumb(client, contentHeight, scrollY, wide);
  UseBrush(tools, wide ? ThumbHotColor : ThumbColor);
  // Corners as wide as the thumb itself round its ends fully.
  const int round = thumb.right - thumb.left;
  RoundRect(tools.hdc, thumb.left, thumb.top, thumb.right + 1, thumb.bottom + 1, round, round);
}

// The reverse of ScrollThumb: a top of 225 gives 225 * 1800 / 450 = 900. The result is not
// clamped, so a pointer beyond the bar yields values outside the scroll range.
int ScrollForThumbAt(RECT client, int contentHeight, int y, int grabY) {
  const int travel = std::max(1, int(client.bottom - ThumbHeight(client, contentHeight)));
  return int(int64_t(y - grabY) * MaxScrollOf(contentHeight, client.bottom) / travel);
}

int SmoothScrollStep(int scrollY, int targetY) {
  const int left = targetY - scrollY;
  // A distance of 10 moves by 3; a distance of 2 has no whole third and is covered at once, so the
  // scroll lands exactly on its target.
  return scrollY + (left / 3 != 0 ? left / 3 : left);
}

int WheelScrollTarget(int targetY, WPARAM wParam, int rowHeight) {
  const int notches = -GET_WHEEL_DELTA_WPARAM(wParam) * WheelRows;
  // A full notch up is -360 / 120 = -3 rows. A fine turn of -30 gives 90, less than a row, and is
  // rounded up to one row down.
  const int rows = notches / WHEEL_DELTA != 0 ? notches / WHEEL_DELTA : (notches > 0 ? 1 : -1);
  // The target is first aligned to a row's top: from 130 with rows of 40, three rows down leads to
  // 120 + 120 = 240.
  return targetY - targetY % rowHeight + rows * rowHeight;
}
