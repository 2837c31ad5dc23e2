// Lines and filled shapes with GDI's geometry: right and bottom edges left out
// of boxes, LineTo leaving out its end point, one-pixel pens as thin aliased
// lines, wider pens centred on the edge.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/path_paint.h"
#include "platform/gdi/pixels.h"
#include "platform/gdi/surface_dc.h"

namespace {

using gdi::Dc;

void AddPixels(cairo_t* cr, const cairo_region_t* pixels) {
  int n = cairo_region_num_rectangles(pixels);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(pixels, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
}

void FillPixels(Dc& dc, const cairo_region_t* pixels, COLORREF color) {
  cairo_t* cr = gdi::Canvas(dc);
  if (!cr) {
    return;
  }
  cairo_new_path(cr);
  AddPixels(cr, pixels);
  gdi::SetSource(cr, color);
  cairo_fill(cr);
}

// Bresenham's line from `from` towards `to`, without `to`: the pixels a
// one-pixel pen sets, added to the path as row runs. In 64 bits, since the
// ends can be anything an int holds; only the rows within `clip` are added,
// and the walk ends once it has left them for good.
void AddThinLine(cairo_t* cr, POINT from, POINT to) {
  if (from.x == to.x && from.y == to.y) {
    return;
  }
  double clipLeft, clipTop, clipRight, clipBottom;
  cairo_clip_extents(cr, &clipLeft, &clipTop, &clipRight, &clipBottom);
  const int64_t top = int64_t(clipTop) - 1, bottom = int64_t(clipBottom) + 1;
  const int64_t left = int64_t(clipLeft) - 1, right = int64_t(clipRight) + 1;
  const int64_t dx = std::abs(int64_t(to.x) - from.x);
  const int64_t dy = -std::abs(int64_t(to.y) - from.y);
  const int64_t sx = from.x < to.x ? 1 : -1;
  const int64_t sy = from.y < to.y ? 1 : -1;
  // Past the clip in the direction of travel: nothing more can be seen.
  auto gone = [&](int64_t x, int64_t y) {
    return (sy > 0 ? y > bottom : y < top) || (sx > 0 ? x > right : x < left);
  };
  auto addRun = [&](int64_t lo, int64_t hi, int64_t y) {
    if (y < top || y > bottom || hi < left || lo > right) return;
    lo = std::max(lo, left), hi = std::min(hi, right);
    cairo_rectangle(cr, double(lo), double(y), double(hi - lo + 1), 1);
  };
  int64_t error = dx + dy;
  int64_t x = from.x;
  int64_t y = from.y;
  int64_t runLo = x;
  int64_t runHi = x;
  int64_t runY = y;
  while (true) {
    int64_t doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += sx;
    }
    if (doubled <= dx) {
      error += dx;
      y += sy;
    }
    bool done = (x == to.x && y == to.y) || gone(x, y);
    if (done || y != runY) {
      addRun(runLo, runHi, runY);
      if (done) {
        return;
      }
      runLo = runHi = x;
      runY = y;
    } else {
      runLo = std::min(runLo, x);
      runHi = std::max(runHi, x);
    }
  }
}

void StrokeLines(Dc& dc, const POINT* points, int count, bool closed) {
  const gdi::Pen& pen = gdi::DcPen(dc);
  cairo_t* cr = gdi::Canvas(dc);
  if (!cr || pen.style == PS_NULL || count < 2) {
    return;
  }
  cairo_save(cr);
  cairo_new_path(cr);
  if (pen.width <= 1) {
    gdi::SetSource(cr, pen.color);
    for (int i = 0; i + 1 < count; ++i) {
      AddThinLine(cr, points[i], points[i + 1]);
    }
    if (closed) {
      AddThinLine(cr, points[count - 1], points[0]);
    }
    cairo_fill(cr);
  } else {
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i) {
      cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    }
    if (closed) {
      cairo_close_path(cr);
    }
    gdi::StrokePath(cr, pen.color, pen.width);
  }
  cairo_restore(cr);
}

constexpr int TameLimit = 1 << 16;  // cairo's surfaces end at 32767
int Tame(int v) { return std::clamp(v, -TameLimit, TameLimit); }

// Rectangle, RoundRect and Ellipse: the brush fills the box, the pen draws its
// edge. Without a pen Win32 fills one pixel less to the right and bottom.
BOOL DrawRoundBox(HDC hdc, int left, int top, int right, int bottom, int cornerW, int cornerH, bool ellipse) {
  Dc* dc = gdi::FindDc(hdc);
  if (!dc) {
    return FALSE;
  }
  // Far beyond any canvas, so what is seen is the same, and no sum below overflows.
  left = Tame(left), top = Tame(top), right = Tame(right), bottom = Tame(bottom);
  cornerW = Tame(cornerW), cornerH = Tame(cornerH);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const gdi::Pen& pen = gdi::DcPen(*dc);
  const gdi::Brush& brush = gdi::DcBrush(*dc);
  bool noPen = pen.style == PS_NULL;
  int r = noPen ? right - 1 : right;
  int b = noPen ? bottom - 1 : bottom;
  if (ellipse) {
    cornerW = r - left;
    cornerH = b - top;
  }
  if (!brush.null) {
    gdi::RegionPtr body = gdi::RoundBoxPixels(left, top, r, b, cornerW, cornerH);
    FillPixels(*dc, body.get(), brush.color);
  }
  if (!noPen) {
    int grow = (Tame(pen.width) - 1) / 2;
    gdi::RegionPtr outer = gdi::RoundBoxPixels(left - grow, top - grow, r + grow, b + grow,
                                               cornerW + 2 * grow, cornerH + 2 * grow);
    gdi::RegionPtr ring = gdi::Ring(outer.get(), Tame(pen.width));
    FillPixels(*dc, ring.get(), pen.color);
  }
  return TRUE;
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
  Dc* dc = gdi::FindDc(hdc);
  if (!dc) {
    return FALSE;
  }
  POINT line[2] = {dc->position, POINT{x, y}};
  StrokeLines(*dc, line, 2, false);
  dc->position = line[1];
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  Dc* dc = gdi::FindDc(hdc);
  if (!dc || !points || count < 2) {
    return FALSE;
  }
  StrokeLines(*dc, points, count, false);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return DrawRoundBox(hdc, left, top, right, bottom, 0, 0, false);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  return DrawRoundBox(hdc, left, top, right, bottom, width, height, false);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return DrawRoundBox(hdc, left, top, right, bottom, 0, 0, true);
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  Dc* dc = gdi::FindDc(hdc);
  if (!dc || !points || count < 2) {
    return FALSE;
  }
  const gdi::Brush& brush = gdi::DcBrush(*dc);
  cairo_t* cr = gdi::Canvas(*dc);
  if (cr && !brush.null) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) {
      cairo_line_to(cr, points[i].x, points[i].y);
    }
    cairo_close_path(cr);
    gdi::FillPath(cr, brush.color, dc->polyFillMode);
    cairo_new_path(cr);
    cairo_restore(cr);
  }
  StrokeLines(*dc, points, count, true);
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = gdi::FindDc(hdc);
  COLORREF color;
  if (!dc || !rect || !gdi::BrushColor(brush, &color)) {
    return 0;
  }
  gdi::RegionPtr box =
      gdi::RoundBoxPixels(Tame(rect->left), Tame(rect->top), Tame(rect->right), Tame(rect->bottom), 0, 0);
  FillPixels(*dc, box.get(), color);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = gdi::FindDc(hdc);
  COLORREF color;
  if (!dc || !rect || !gdi::BrushColor(brush, &color)) {
    return 0;
  }
  gdi::RegionPtr box =
      gdi::RoundBoxPixels(Tame(rect->left), Tame(rect->top), Tame(rect->right), Tame(rect->bottom), 0, 0);
  gdi::RegionPtr ring = gdi::Ring(box.get(), 1);
  FillPixels(*dc, ring.get(), color);
  return 1;
}
