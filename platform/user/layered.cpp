// Layered windows: pixels of the colour key are neither shown nor hit, and a
// layered WS_EX_TRANSPARENT window lets every click through. USER hit-tests
// them itself; the backend window gets the same shape from the painted surface.
#include <cstdint>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/user/layered_internal.h"
#include "platform/user/user.h"

namespace user {
namespace {

bool Layered(const Window* w) { return w && !w->parent && w->top && (w->exStyle & WS_EX_LAYERED); }

bool Keyed(const Window* w) { return Layered(w) && (w->top->layerFlags & LWA_COLORKEY); }

// Needs a flushed surface and a point inside it. The pixel holds red in its high colour byte and
// COLORREF in its low one, so 0x00FF8000 becomes 0x000080FF; the top byte is dropped.
COLORREF PixelAt(cairo_surface_t* surface, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The pixels that are not the key, as runs of each row.
Region UnkeyedPixels(cairo_surface_t* surface, COLORREF key) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  std::vector<cairo_rectangle_int_t> runs;
  for (int y = 0; y < height; ++y) {
    int start = -1;
    // One step past the last pixel closes a run that touches the right edge: in a row 5 wide with
    // pixels 2 to 4 drawn, x = 5 stores start 2, width 3.
    for (int x = 0; x <= width; ++x) {
      const bool drawn = x < width && PixelAt(surface, x, y) != key;
      if (drawn && start < 0) start = x;
      if (!drawn && start >= 0) {
        runs.push_back(cairo_rectangle_int_t{start, y, x - start, 1});
        start = -1;
      }
    }
  }
  return Region(cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size())));
}

}  // namespace

bool LetsPointThrough(const Window* top, int x, int y) {
  if (!Layered(top)) return false;
  if (top->exStyle & WS_EX_TRANSPARENT) return true;
  cairo_surface_t* surface = top->top->surface.get();
  // A point beyond the right or bottom edge of the surface counts as solid. Callers pass
  // coordinates that are not negative.
  if (!Keyed(top) || !surface || x >= cairo_image_surface_get_width(surface) ||
      y >= cairo_image_surface_get_height(surface))
    return false;
  cairo_surface_flush(surface);
  return PixelAt(surface, x, y) == top->top->layerKey;
}

// The shaped flag remembers whether the backend window has a shape now, so a window that never had
// one costs no driver call.
void ApplyShape(Window* top) {
  if (!top || top->parent || !top->top) return;
  TopLevelParts& parts = *top->top;
  const backend::Driver& driver = backend::Current();
  if (!Layered(top)) {
    if (parts.shaped) driver.setShape(parts.native, nullptr, nullptr);
    parts.shaped = false;
    return;
  }
  Region visible = Keyed(top) ? UnkeyedPixels(parts.surface.get(), parts.layerKey) : Region();
  // A null region means no shape, as in the removal above, while an empty one is a shape without a
  // single point, which leaves the mouse nothing to hit.
  Region input = (top->exStyle & WS_EX_TRANSPARENT) ? EmptyRegion() : Region();
  if (!visible && !input && !parts.shaped) return;
  driver.setShape(parts.native, visible.get(), input.get());
  parts.shaped = visible || input;
}

void ExStyleChanged(Window* w, DWORD before) {
  if (!w || w->parent || !w->top) return;
  // Relies on the new style being stored already; the XOR leaves just the bits that differ, so
  // other style changes do nothing here.
  const DWORD changed = before ^ w->exStyle;
  if (changed & WS_EX_TOPMOST) {
    RaiseTopLevel(w->handle);
    backend::Current().setTopmost(w->top->native, w->exStyle & WS_EX_TOPMOST);
  }
  if (changed & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) ApplyShape(w);
}

}  // namespace user

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  user::Window* w = user::Find(hwnd);
  if (!w || w->parent || !w->top || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  user::TopLevelParts& parts = *w->top;
  // Without LWA_ALPHA the window counts as opaque, so going from no alpha to alpha 255 compares
  // 1.0 with 1.0 and skips the driver.
  const double before = (parts.layerFlags & LWA_ALPHA) ? parts.layerAlpha / 255.0 : 1.0;
  // PixelAt yields a zero top byte, so a key that kept its own could never match a pixel.
  parts.layerKey = key & 0x00FFFFFF;
  parts.layerAlpha = alpha;
  parts.layerFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
  const double opacity = (parts.layerFlags & LWA_ALPHA) ? alpha / 255.0 : 1.0;
  if (opacity != before) backend::Current().setOpacity(parts.native, opacity);
  user::ApplyShape(w);
  return TRUE;
}
