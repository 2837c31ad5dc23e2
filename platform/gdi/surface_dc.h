// What USER needs of GDI: device contexts on a top-level window's backing
// surface, and the pixels of a region for clipping and hit testing.
#pragma once
#include <cairo.h>
#include "platform/win32_types.h"

namespace gdi {

// A DC drawing into `surface` (CAIRO_FORMAT_ARGB32, the window's backing store).
// `origin` is where logical (0,0) lies in surface pixels (the client area's
// top-left); `clip` (surface pixels) limits every drawing call; `dpi` is what
// GetDeviceCaps(LOGPIXELSX/Y) answers. The DC does not own the surface.
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, const cairo_region_t* clip, int dpi);
void DestroySurfaceDC(HDC hdc);

// The region's pixels in its own coordinates; null for a handle that is not a live region.
const cairo_region_t* RegionPixels(HRGN region);

// Brush colour for erasing; false for a null brush or a handle that is not a brush.
bool BrushColor(HBRUSH brush, COLORREF* color);

}  // namespace gdi
