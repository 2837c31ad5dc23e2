// The thin scroll bar the song lists draw over their right edge (narrow, wide
// while the pointer is over it or drags it) and the steps of their smooth
// scroll. A view here is a window's client area scrolled over content taller
// than it: the bar runs the client's height.
#pragma once
#include "base/scoped_gdi.h"
#include "platform/win32.h"

constexpr UINT_PTR SmoothScrollTimer = 41;
constexpr UINT SmoothScrollPeriodMs = 15;
constexpr int WheelRows = 3;  // rows per notch of the wheel

// The strip at the client's right edge where the pointer widens the bar.
int ScrollBarHitWidth();
int MaxScrollOf(int contentHeight, int viewHeight);
RECT ScrollThumb(RECT client, int contentHeight, int scrollY, bool wide);
// Nothing when all of the content shows.
void PaintScrollBar(PaintTools& tools, RECT client, int contentHeight, int scrollY, bool wide);
// The scroll for the thumb dragged to pointer y, held grabY below the thumb's top.
int ScrollForThumbAt(RECT client, int contentHeight, int y, int grabY);
// The next scroll on the way from scrollY to targetY: a third of the way, at least a pixel.
int SmoothScrollStep(int scrollY, int targetY);
// Where a wheel turn heads from targetY: whole rows, at least one a turn.
int WheelScrollTarget(int targetY, WPARAM wParam, int rowHeight);
