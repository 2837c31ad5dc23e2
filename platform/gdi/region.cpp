// Regions: pixel sets in their own coordinates.
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/pixels.h"
#include "platform/gdi/surface_dc.h"

namespace {

// Only the number of rectangles counts, so an L-shape, which needs two, is already COMPLEXREGION.
int Complexity(const cairo_region_t* region) {
  int n = cairo_region_num_rectangles(region);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HRGN AddRegion(gdi::RegionPtr pixels) {
  return static_cast<HRGN>(gdi::AddObject(gdi::Region{std::move(pixels)}));
}

}  // namespace

// A corner size of 0 takes the square-corner branch of RoundBoxPixels, which also sorts swapped
// edges and returns an empty region for equal ones.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return AddRegion(gdi::RoundBoxPixels(left, top, right, bottom, 0, 0));
}

// Covers [left, right) x [top, bottom), as CreateRectRgn does, so a window
// region of the window's size leaves no column or row out.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  return AddRegion(gdi::RoundBoxPixels(left, top, right, bottom, width, height));
}

// Corners as large as the box make the four arcs meet, which is the ellipse. Swapped edges give
// negative sizes here, but their absolute values are used.
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return AddRegion(gdi::RoundBoxPixels(left, top, right, bottom, right - left, bottom - top));
}

// dst must already be a live region; its old pixels are replaced. The result is built in a
// separate copy, so dst may be the same handle as a or b.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  gdi::Region* target = gdi::Find<gdi::Region>(dst);
  const gdi::Region* first = gdi::Find<gdi::Region>(a);
  const gdi::Region* second = gdi::Find<gdi::Region>(b);
  if (!target || !first || (mode != RGN_COPY && !second)) {
    return ERROR_REGION;
  }
  gdi::RegionPtr result(cairo_region_copy(first->pixels.get()));
  switch (mode) {
    case RGN_AND:
      cairo_region_intersect(result.get(), second->pixels.get());
      break;
    case RGN_OR:
      cairo_region_union(result.get(), second->pixels.get());
      break;
    case RGN_XOR:
      cairo_region_xor(result.get(), second->pixels.get());
      break;
    case RGN_DIFF:
      cairo_region_subtract(result.get(), second->pixels.get());
      break;
    case RGN_COPY:
      break;
    // The target has not been touched yet, so an unknown mode leaves dst as it was.
    default:
      return ERROR_REGION;
  }
  target->pixels = std::move(result);
  return Complexity(target->pixels.get());
}

BOOL PtInRegion(HRGN region, int x, int y) {
  const cairo_region_t* pixels = gdi::RegionPixels(region);
  return pixels && cairo_region_contains_point(pixels, x, y) ? TRUE : FALSE;
}

// Right and bottom are exclusive: x 2 with width 3 gives right 5. An empty region still writes
// rect and returns NULLREGION.
int GetRgnBox(HRGN region, RECT* rect) {
  const cairo_region_t* pixels = gdi::RegionPixels(region);
  if (!pixels || !rect) {
    return ERROR_REGION;
  }
  cairo_rectangle_int_t box;
  cairo_region_get_extents(pixels, &box);
  *rect = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  return Complexity(pixels);
}
