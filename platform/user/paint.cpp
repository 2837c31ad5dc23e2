// Painting: one update region per window, WM_PAINT when nothing else is
// pending, and device contexts on the top-level window's backing surface,
// clipped to the part of the window that shows.
#include <algorithm>
#include <map>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface_dc.h"
#include "platform/user/paint_internal.h"
#include "platform/user/user.h"

namespace user {
namespace {

// Device contexts handed out by BeginPaint and GetDC: the top-level window
// whose surface they draw on and the pixels they may have touched.
struct WindowDC {
  // A handle, not a pointer: the window may be destroyed before the device context is given back,
  // and FinishDC looks it up again.
  HWND top;
  Region clip;
};

std::map<HDC, WindowDC>& WindowDCs() {
  static std::map<HDC, WindowDC> dcs;
  return dcs;
}

// One pixel that backs GetDC for a null window; drawing through it reaches no window.
cairo_surface_t* ScreenSurface() {
  static Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  return surface.get();
}

void Subtract(cairo_region_t* region, const Window* window) {
  if (!(window->style & WS_VISIBLE)) return;
  Region area = WindowArea(window);
  cairo_region_subtract(region, area.get());
}

HDC MakeDC(Window* window, Region clip) {
  Window* top = TopLevelOf(window);
  if (!top || !top->top) return nullptr;
  // The context must be made before the clip is moved into the table, since the move leaves clip
  // empty.
  HDC hdc = gdi::CreateSurfaceDC(top->top->surface.get(), SurfaceOrigin(window), clip.get(),
                                 backend::Current().dpi());
  if (hdc) WindowDCs()[hdc] = WindowDC{top->handle, std::move(clip)};
  return hdc;
}

// The painted pixels wait for the next present.
void FinishDC(HDC hdc) {
  auto it = WindowDCs().find(hdc);
  if (it == WindowDCs().end()) return;
  if (Window* top = Find(it->second.top); top && top->top) {
    // The whole clip is marked dirty, whether or not the program drew on all of it. If the
    // top-level window is gone, just the context is freed.
    cairo_region_union(top->top->dirty.get(), it->second.clip.get());
  }
  gdi::DestroySurfaceDC(hdc);
  WindowDCs().erase(it);
}

bool NeedsPaint(const Window* window) {
  return window->update && !cairo_region_is_empty(window->update.get()) && IsShown(window);
}

Window* FirstToPaint(Window* window) {
  // A hidden or minimised window rules out its children as well, so the search does not go down
  // into it.
  if (!(window->style & WS_VISIBLE) || window->iconic) return nullptr;
  if (NeedsPaint(window)) return window;
  for (HWND child : window->children) {
    if (Window* found = FirstToPaint(Find(child))) return found;
  }
  return nullptr;
}

}  // namespace

// The area is cut to the window first, and an empty result ends the recursion into children. A
// request to erase sticks until the update is cleared, even if later calls do not ask for it.
void Invalidate(Window* window, const cairo_region_t* area, bool erase) {
  if (!window || !IsShown(window)) return;
  Region part = RectRegion(0, 0, window->width(), window->height());
  if (area) cairo_region_intersect(part.get(), area);
  if (cairo_region_is_empty(part.get())) return;
  if (!window->update) window->update = EmptyRegion();
  cairo_region_union(window->update.get(), part.get());
  window->erase = window->erase || erase;
  if (window->style & WS_CLIPCHILDREN) return;
  for (HWND child : window->children) {
    Window* c = Find(child);
    Region moved = CopyRegion(part.get());
    // From the parent's coordinates to the child's: for a child at left 20, a strip from 30 to 50
    // becomes 10 to 30.
    cairo_region_translate(moved.get(), -c->rect.left, -c->rect.top);
    Invalidate(c, moved.get(), erase);
  }
}

void InvalidateSurfaceArea(Window* top, const cairo_region_t* area) {
  if (!top || !(top->style & WS_VISIBLE)) return;
  std::vector<Window*> pending{top};
  while (!pending.empty()) {
    Window* w = pending.back();
    pending.pop_back();
    if (!(w->style & WS_VISIBLE)) continue;
    POINT origin = SurfaceOrigin(w);
    Region part = CopyRegion(area);
    cairo_region_translate(part.get(), -origin.x, -origin.y);
    Region client = RectRegion(0, 0, w->width(), w->height());
    cairo_region_intersect(part.get(), client.get());
    // Children are skipped too, since they show only inside their parent.
    if (cairo_region_is_empty(part.get())) continue;
    if (!w->update) w->update = EmptyRegion();
    cairo_region_union(w->update.get(), part.get());
    w->erase = true;
    // Children are visited whatever the WS_CLIPCHILDREN style says, unlike in Invalidate.
    for (HWND child : w->children) pending.push_back(Find(child));
  }
}

void InvalidateWhole(Window* window) {
  if (!window || !IsShown(window)) return;
  Invalidate(window, nullptr, true);
  // Invalidate may have reached these children already; adding the same area to a region twice
  // changes nothing.
  for (HWND child : window->children) InvalidateWhole(Find(child));
}

void PresentWhole(Window* top) {
  if (!top || !top->top) return;
  TopLevelParts& parts = *top->top;
  if (!parts.dirty) parts.dirty = EmptyRegion();
  Region all = RectRegion(0, 0, top->width(), top->height());
  cairo_region_union(parts.dirty.get(), all.get());
}

// A parent that does not clip its children paints over them: every child
// under the painted pixels is repainted after it.
void InvalidateChildrenUnder(Window* parent, const cairo_region_t* painted) {
  for (HWND child : parent->children) {
    Window* c = Find(child);
    if (!(c->style & WS_VISIBLE)) continue;
    POINT origin = SurfaceOrigin(c);
    Region part = CopyRegion(painted);
    cairo_region_translate(part.get(), -origin.x, -origin.y);
    Invalidate(c, part.get(), true);
    // Invalidate stops at a child that clips its own children, so those are reached from here. The
    // painted region stays in surface pixels at each level.
    if (c->style & WS_CLIPCHILDREN) InvalidateChildrenUnder(c, painted);
  }
}

// With the update region gone NeedsPaint is false, which is what stops further WM_PAINT messages.
void ClearUpdate(Window* window) {
  window->update.reset();
  window->erase = false;
}

// Starts from the window's area and cuts it by each ancestor, by what lies above at each level
// that clips siblings, and by its own children if it clips them. Other top-level windows are not
// subtracted, since each one draws on its own surface.
Region VisibleRegion(const Window* window) {
  if (!IsShown(window)) return EmptyRegion();
  Region visible = WindowArea(window);
  for (const Window* w = window; w->parent; w = Find(w->parent)) {
    const Window* parent = Find(w->parent);
    Region parentArea = WindowArea(parent);
    cairo_region_intersect(visible.get(), parentArea.get());
    if (w->style & WS_CLIPSIBLINGS) {
      auto& siblings = parent->children;
      auto self = std::find(siblings.begin(), siblings.end(), w->handle);
      // Later siblings in the list lie above earlier ones, so just those after this window can
      // cover it.
      for (auto above = self + 1; above < siblings.end(); ++above) Subtract(visible.get(), Find(*above));
    }
  }
  if (window->style & WS_CLIPCHILDREN) {
    for (HWND child : window->children) Subtract(visible.get(), Find(child));
  }
  return visible;
}

// Nothing is validated here: a window that does not clear its update region gets WM_PAINT again on
// the next call.
bool NextPaintMessage(MSG* msg, HWND only) {
  for (HWND hwnd : TopLevelOrder()) {
    Window* found = FirstToPaint(Find(hwnd));
    if (!found || (only && found->handle != only)) continue;
    *msg = MSG{found->handle, WM_PAINT, 0, 0, backend::Current().now(), {}};
    GetCursorPos(&msg->pt);
    return true;
  }
  return false;
}

// The parent is painted before its children, so that updates its BeginPaint adds to them are
// handled in the same pass. The handle and the copied list guard against windows destroyed by a
// WM_PAINT handler.
void PaintNow(Window* window) {
  HWND hwnd = window->handle;
  if (NeedsPaint(window)) SendMessageA(hwnd, WM_PAINT, 0, 0);
  window = Find(hwnd);
  if (!window) return;
  std::vector<HWND> children = window->children;
  for (HWND child : children) {
    if (Window* c = Find(child)) PaintNow(c);
  }
}

}  // namespace user

using user::Find;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  user::Window* w = Find(hwnd);
  if (!w || !paint) return nullptr;
  // Taken and cleared before any drawing, so an area invalidated during painting is kept for the
  // next WM_PAINT.
  user::Region update = w->update ? std::move(w->update) : user::EmptyRegion();
  bool erase = w->erase;
  user::ClearUpdate(w);

  POINT origin = user::SurfaceOrigin(w);
  user::Region clip = user::CopyRegion(update.get());
  // The update region is in client coordinates and the visible region in surface pixels, so it is
  // shifted before the two are intersected.
  cairo_region_translate(clip.get(), origin.x, origin.y);
  user::Region visible = user::VisibleRegion(w);
  cairo_region_intersect(clip.get(), visible.get());

  cairo_rectangle_int_t box;
  cairo_region_get_extents(clip.get(), &box);
  *paint = PAINTSTRUCT{};
  if (!cairo_region_is_empty(clip.get())) {
    // Back to client coordinates: with the origin at 10, 30, a box at 15, 40 of size 20 by 8 gives
    // 5, 10, 25, 18.
    paint->rcPaint =
        RECT{box.x - origin.x, box.y - origin.y, box.x - origin.x + box.width, box.y - origin.y + box.height};
  }
  // Must come before the next line, which moves clip away.
  if (!(w->style & WS_CLIPCHILDREN)) user::InvalidateChildrenUnder(w, clip.get());
  paint->hdc = user::MakeDC(w, std::move(clip));
  paint->fErase = TRUE;
  if (erase && paint->hdc)
    paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
  return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  user::FinishDC(paint->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd)
    return gdi::CreateSurfaceDC(user::ScreenSurface(), POINT{0, 0}, nullptr, backend::Current().dpi());
  user::Window* w = Find(hwnd);
  if (!w) return nullptr;
  // The update region plays no part here: the program may draw on the whole visible part, and a
  // pending WM_PAINT stays pending.
  return user::MakeDC(w, user::VisibleRegion(w));
}

int ReleaseDC(HWND, HDC hdc) {
  if (!hdc) return 0;
  // Contexts missing from the table, such as those from GetDC with a null window, have no surface
  // to mark dirty and are just destroyed.
  if (user::WindowDCs().count(hdc)) {
    user::FinishDC(hdc);
  } else {
    gdi::DestroySurfaceDC(hdc);
  }
  return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // The same rectangle is applied to each top-level window in that window's own client
    // coordinates.
    for (HWND top : user::TopLevelOrder()) InvalidateRect(top, rect, erase);
    return TRUE;
  }
  user::Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (!rect) {
    user::Invalidate(w, nullptr, erase);
    return TRUE;
  }
  user::Region area = user::RectRegion(rect->left, rect->top, rect->right, rect->bottom);
  user::Invalidate(w, area.get(), erase);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  user::Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (!rect) {
    user::ClearUpdate(w);
  } else if (w->update) {
    user::Region area = user::RectRegion(rect->left, rect->top, rect->right, rect->bottom);
    // The region may become empty without being reset; NeedsPaint treats both alike. The erase
    // flag is left as it was.
    cairo_region_subtract(w->update.get(), area.get());
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  user::Window* w = Find(hwnd);
  if (!w) return FALSE;
  user::PaintNow(w);
  // Presented after painting, so the new pixels are handed on before the call returns.
  user::PresentAll();
  return TRUE;
}
