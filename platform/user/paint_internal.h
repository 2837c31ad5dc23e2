// Update regions, visible regions and presenting, as the rest of USER uses them.
#pragma once
#include "platform/user/window_tree.h"

namespace user {

// Adds `area` (client coordinates; null for the whole client area) to the
// window's update region; children follow when the window does not clip them.
void Invalidate(Window* window, const cairo_region_t* area, bool erase);
// Everything of a top-level surface under `area` (surface pixels) is repainted:
// each shown window overlapping it gets its share.
void InvalidateSurfaceArea(Window* top, const cairo_region_t* area);
// The window and every shown window inside it are repainted whole, clipping
// children or not: what it showed is gone (shown again, restored).
void InvalidateWhole(Window* window);
// The whole of a top-level surface goes to the display at the next present.
void PresentWhole(Window* top);
void InvalidateChildrenUnder(Window* parent, const cairo_region_t* painted);
void ClearUpdate(Window* window);
// The part of the window that may be drawn, in surface pixels.
Region VisibleRegion(const Window* window);
// WM_PAINT for the first window needing a paint (parents before children,
// lower siblings before upper ones).
bool NextPaintMessage(MSG* msg, HWND only);
// Sends WM_PAINT now to the window and its descendants needing one.
void PaintNow(Window* window);
void PresentAll();
// A top-level window's surface after a size change, keeping the old pixels.
void ResizeSurface(Window* top);

}  // namespace user
