// Backing surfaces of top-level windows and their presentation on the backend.
#include <algorithm>

#include "platform/backend/backend.h"
#include "platform/gdi/surface_dc.h"
#include "platform/user/layered_internal.h"
#include "platform/user/paint_internal.h"

namespace user {

namespace {

// A new surface starts in the window's class colour (white without one), so
// pixels no paint covers never show as black.
Surface NewSurface(const Window* top) {
  Surface surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, top->width()), std::max(1, top->height())));
  COLORREF color = RGB(255, 255, 255);
  gdi::BrushColor(top->windowClass->background, &color);
  cairo_t* cr = cairo_create(surface.get());
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return surface;
}

}  // namespace

void ResizeSurface(Window* top) {
  TopLevelParts& parts = *top->top;
  if (parts.surface && cairo_image_surface_get_width(parts.surface.get()) == std::max(1, top->width()) &&
      cairo_image_surface_get_height(parts.surface.get()) == std::max(1, top->height())) {
    return;
  }
  Surface fresh = NewSurface(top);
  if (parts.surface) {
    // Only the old pixels: a paint with SOURCE would clear the rest to transparent black.
    cairo_t* cr = cairo_create(fresh.get());
    cairo_set_source_surface(cr, parts.surface.get(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(parts.surface.get()),
                    cairo_image_surface_get_height(parts.surface.get()));
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  parts.surface = std::move(fresh);
  if (!parts.dirty) parts.dirty = EmptyRegion();
  Region all = RectRegion(0, 0, top->width(), top->height());
  cairo_region_union(parts.dirty.get(), all.get());
}

// A window appears on screen with its first painted frame, never before.
void PresentAll() {
  const backend::Driver& driver = backend::Current();
  for (HWND hwnd : TopLevelOrder()) {
    Window* top = Find(hwnd);
    if (!top || !top->top) continue;
    TopLevelParts& parts = *top->top;
    bool shown = IsShown(top);
    if (!shown || !parts.dirty || cairo_region_is_empty(parts.dirty.get())) continue;
    cairo_surface_flush(parts.surface.get());
    // A layered window's shape follows what was painted, before it is seen.
    if (top->exStyle & WS_EX_LAYERED) ApplyShape(top);
    if (!parts.mapped) {
      bool activate = !(top->exStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW));
      driver.showWindow(parts.native, true, activate);
      parts.mapped = true;
      Region all = RectRegion(0, 0, top->width(), top->height());
      driver.present(parts.native, parts.surface.get(), all.get());
    } else {
      driver.present(parts.native, parts.surface.get(), parts.dirty.get());
    }
    parts.dirty = EmptyRegion();
  }
}

}  // namespace user
