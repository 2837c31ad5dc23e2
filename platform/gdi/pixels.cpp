/*
 * Builds shapes as cairo regions from one span of pixels per row, and thins them by shifting and
 * intersecting. RowSpan gives the columns of a row, RoundBoxPixels stacks those spans into
 * rectangles, and Ring subtracts what Erode leaves from the shape it was given. The functions
 * share no state, and the region handed back is a new one that the caller owns.
 */
#include "platform/gdi/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace gdi {
namespace {

constexpr double kEdgeTolerance = 1e-9;

struct Span {
  int x0;
  int x1;
};

// dy is how far the row's centre reaches into a corner band, and 0 between the bands. In a 4 by 4
// box with a = b = 2, row 0 has dy 1.5 and half about 1.32, which gives columns [1, 3); row 1
// gives [0, 4).
Span RowSpan(int y, double left, double right, double top, double bottom, double a, double b) {
  double yc = y + 0.5;
  double dy = 0;
  if (yc < top + b) {
    dy = top + b - yc;
  } else if (yc > bottom - b) {
    dy = yc - (bottom - b);
  }
  double ratio = std::min(1.0, dy / b);
  double half = a * std::sqrt(1.0 - ratio * ratio);
  double centreLeft = left + a;
  double centreRight = right - a;
  int x0 = static_cast<int>(std::ceil(centreLeft - half - 0.5 - kEdgeTolerance));
  int x1 = static_cast<int>(std::floor(centreRight + half - 0.5 + kEdgeTolerance)) + 1;
  return Span{std::max(x0, static_cast<int>(left)), std::min(x1, static_cast<int>(right))};
}

}  // namespace

RegionPtr RoundBoxPixels(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  int width = right - left;
  int height = bottom - top;
  if (width <= 0 || height <= 0) {
    return RegionPtr(cairo_region_create());
  }
  int cw = std::min(std::abs(cornerWidth), width);
  int ch = std::min(std::abs(cornerHeight), height);
  if (cw < 2 || ch < 2) {
    cairo_rectangle_int_t box{left, top, width, height};
    return RegionPtr(cairo_region_create_rectangle(&box));
  }
  std::vector<cairo_rectangle_int_t> rows;
  for (int y = top; y < bottom; ++y) {
    Span s = RowSpan(y, left, right, top, bottom, cw / 2.0, ch / 2.0);
    if (s.x1 <= s.x0) {
      continue;
    }
    // Equal spans on adjoining rows grow one rectangle, so straight sides don't cost a rectangle
    // per row.
    if (!rows.empty() && rows.back().x == s.x0 && rows.back().width == s.x1 - s.x0 &&
        rows.back().y + rows.back().height == y) {
      rows.back().height++;
    } else {
      rows.push_back(cairo_rectangle_int_t{s.x0, y, s.x1 - s.x0, 1});
    }
  }
  return RegionPtr(cairo_region_create_rectangles(rows.data(), static_cast<int>(rows.size())));
}

RegionPtr Erode(const cairo_region_t* shape, int depth) {
  RegionPtr inner(cairo_region_copy(shape));
  constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int i = 0; i < depth; ++i) {
    // All four shifts must read the same snapshot, since inner shrinks as they are applied. A
    // pixel survives a step only if its four direct neighbours were set, so a 5 by 5 box becomes 3
    // by 3.
    RegionPtr current(cairo_region_copy(inner.get()));
    for (const auto& step : kSteps) {
      RegionPtr moved(cairo_region_copy(current.get()));
      cairo_region_translate(moved.get(), step[0], step[1]);
      cairo_region_intersect(inner.get(), moved.get());
    }
  }
  return inner;
}

RegionPtr Ring(const cairo_region_t* shape, int depth) {
  RegionPtr ring(cairo_region_copy(shape));
  RegionPtr inner = Erode(shape, depth);
  cairo_region_subtract(ring.get(), inner.get());
  return ring;
}

}  // namespace gdi
