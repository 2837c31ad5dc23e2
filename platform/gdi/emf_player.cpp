// Playing an EMF: records replayed as cairo paths under the picture's mapping
// (its logical coordinates through the window/viewport of the moment, then its
// frame onto the destination rectangle).
#include <cairo.h>
#include <cmath>
#include <optional>
#include <vector>
#include "platform/gdi/dc.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/path_paint.h"

namespace gdi {
namespace {

// LogicalMapping indexes a table with these values and tests them as a range, so their order
// matters.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;
constexpr uint32_t BS_NULL = 1;
constexpr uint32_t kPenStyleMask = 0x0000000F;
constexpr uint32_t kPenTypeMask = 0x000F0000;

struct PathFree {
  void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};
using PathPtr = std::unique_ptr<cairo_path_t, PathFree>;

// `width` is in logical units; a cosmetic pen ignores it and draws one device pixel.
struct PlayPen {
  bool null = false;
  bool cosmetic = true;
  double width = 1;
  COLORREF color = 0;
};
struct PlayBrush {
  bool null = false;
  COLORREF color = 0xFFFFFF;
};
// A slot of the object table: a pen, a brush, or neither when free.
struct PlayObject {
  std::optional<PlayPen> pen;
  std::optional<PlayBrush> brush;
};

// What EMR_SAVEDC stores. The path being recorded is not part of it, so a restore leaves that path
// alone.
struct PlayState {
  PlayPen pen;
  PlayBrush brush;
  int mapMode = MM_TEXT;
  POINT windowOrg{};
  POINT viewportOrg{};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  int fillMode = ALTERNATE;
  double x = 0;  // current position, logical
  double y = 0;
};

// Replays one picture on one cairo context. Points pass through three matrices: logical to
// reference device pixels (LogicalMapping), those to the destination (frameToDst_), and that to
// the surface (canvas_). Figure records add to cairo's current path under the combined matrix, and
// Finish then paints it unless a path is being recorded. The caller saves and restores the
// context.
class Player {
 public:
  Player(cairo_t* cr, const EmfPicture& picture, const RECT& dst)
      : cr_(cr), picture_(picture), objects_(picture.handles) {
    // Taken before anything changes the matrix; later mappings are built on top of it.
    cairo_get_matrix(cr, &canvas_);
    frameToDst_ = FrameMapping(dst);
  }

  void Play() {
    for (uint32_t offset : picture_.records) {
      Record(picture_.bytes.data() + offset);
    }
  }

 private:
  // The frame (.01 mm) in reference pixels, or the bounds when the frame is unusable.
  cairo_matrix_t FrameMapping(const RECT& dst) {
    const EmfPicture& p = picture_;
    double left = 0, top = 0, right = 0, bottom = 0;
    if (p.millimeters.cx > 0 && p.millimeters.cy > 0 && p.frame.right > p.frame.left &&
        p.frame.bottom > p.frame.top) {
      // Pixels per .01 mm: 1000 pixels over 250 mm give 0.04, so a frame edge at 2500 lies at
      // pixel 100.
      double perX = double(p.device.cx) / (p.millimeters.cx * 100.0);
      double perY = double(p.device.cy) / (p.millimeters.cy * 100.0);
      left = p.frame.left * perX;
      right = p.frame.right * perX;
      top = p.frame.top * perY;
      bottom = p.frame.bottom * perY;
    }
    // Also reached when the reference device has no size, which makes the frame zero wide.
    if (!(right > left && bottom > top)) {
      left = p.bounds.left;
      top = p.bounds.top;
      // Bounds are inclusive: 0 to 99 is 100 pixels wide.
      right = p.bounds.right + 1.0;
      bottom = p.bounds.bottom + 1.0;
    }
    cairo_matrix_t m;
    // The last call acts first: move the frame's corner to zero, scale, move to the destination. A
    // frame of 0 to 100 onto 20 to 220 scales by 2, so 50 lands on 120. A reversed destination
    // gives a negative scale and mirrors the picture.
    cairo_matrix_init_translate(&m, dst.left, dst.top);
    if (right > left && bottom > top) {
      cairo_matrix_scale(&m, (dst.right - dst.left) / (right - left),
                         (dst.bottom - dst.top) / (bottom - top));
    }
    cairo_matrix_translate(&m, -left, -top);
    return m;
  }

  // Logical to reference device pixels by the map mode of the moment.
  cairo_matrix_t LogicalMapping() const {
    const PlayState& s = state_;
    // MM_TEXT and unknown modes keep one logical unit per pixel.
    double sx = 1, sy = 1;
    if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) {
      sx = s.windowExt.cx ? double(s.viewportExt.cx) / s.windowExt.cx : 1;
      sy = s.windowExt.cy ? double(s.viewportExt.cy) / s.windowExt.cy : 1;
      if (s.mapMode == MM_ISOTROPIC) {
        // The smaller scale serves both axes, with the signs kept: 2 and -3 become 2 and -2.
        double k = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(k, sx);
        sy = std::copysign(k, sy);
      }
    } else if (s.mapMode >= MM_LOMETRIC && s.mapMode <= MM_TWIPS) {
      // Millimetres per logical unit, indexed by map mode; the first two entries are fillers. A
      // twip is 1/1440 inch.
      static constexpr double kUnitMm[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
      const EmfPicture& p = picture_;
      double perMmX = p.millimeters.cx > 0 ? double(p.device.cx) / p.millimeters.cx : 96 / 25.4;
      double perMmY = p.millimeters.cy > 0 ? double(p.device.cy) / p.millimeters.cy : 96 / 25.4;
      sx = kUnitMm[s.mapMode] * perMmX;
      // In these modes y grows upwards, while device y grows downwards.
      sy = -kUnitMm[s.mapMode] * perMmY;
    }
    cairo_matrix_t m;
    // With window origin 100, window extent 200 and viewport extent 100, x = 300 becomes (300 -
    // 100) * 0.5 = 100, plus the viewport origin.
    cairo_matrix_init_translate(&m, s.viewportOrg.x, s.viewportOrg.y);
    cairo_matrix_scale(&m, sx, sy);
    cairo_matrix_translate(&m, -s.windowOrg.x, -s.windowOrg.y);
    return m;
  }

  // False (and the matrix left alone) when the mapping flattens the picture:
  // a zero extent would put the context into an error state.
  bool UseLogical() {
    cairo_matrix_t logical = LogicalMapping();
    cairo_matrix_t toDst;
    // cairo_matrix_multiply applies its first operand first, so the order here is logical,
    // destination, canvas.
    cairo_matrix_multiply(&toDst, &logical, &frameToDst_);
    cairo_matrix_t full;
    cairo_matrix_multiply(&full, &toDst, &canvas_);
    // Inverted on a copy, because cairo_matrix_invert overwrites its argument.
    cairo_matrix_t inverse = full;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
      return false;
    }
    cairo_set_matrix(cr_, &full);
    return true;
  }

  // Points are transformed when they are added, so changing the matrix does not move a path
  // already built.
  void UseCanvas() { cairo_set_matrix(cr_, &canvas_); }

  void Fill() {
    if (state_.brush.null) {
      return;
    }
    // Finish and RenderPath stroke the same path next, so it has to survive the fill.
    FillPath(cr_, state_.brush.color, state_.fillMode);
  }

  // Lines go through pixel centres as GDI draws them: the path is moved by
  // half a pixel and stroked in device pixels, at least one wide.
  void Stroke() {
    const PlayPen& pen = state_.pen;
    if (pen.null) {
      return;
    }
    // The pen width is sent through the mapping as a horizontal vector and its length measured:
    // width 3 at scale 2 strokes 6 pixels.
    double dx = pen.width, dy = 0;
    if (UseLogical()) {
      cairo_user_to_device_distance(cr_, &dx, &dy);
    }
    double width = pen.cosmetic ? 1.0 : std::max(1.0, std::hypot(dx, dy));
    // cairo_copy_path returns user coordinates, so the copy is taken under the canvas matrix;
    // appended under the same matrix plus (0.5, 0.5), it moves by just that half pixel.
    UseCanvas();
    PathPtr path(cairo_copy_path(cr_));
    cairo_new_path(cr_);
    cairo_translate(cr_, 0.5, 0.5);
    cairo_append_path(cr_, path.get());
    StrokePath(cr_, pen.color, width);
    UseCanvas();
  }

  // A figure drawn now, or added to the path being recorded.
  void Finish(bool filled) {
    if (inPath_) {
      return;
    }
    UseCanvas();
    if (filled) {
      Fill();
    }
    // Stroked after the fill, so the outline stays on top.
    Stroke();
    cairo_new_path(cr_);
  }

  // While a path is recorded, earlier figures are kept. False means the mapping is flat and the
  // caller must draw nothing.
  bool Begin() {
    if (!inPath_) {
      cairo_new_path(cr_);
    }
    return UseLogical();
  }

  void MoveToCurrent() {
    // Within a recorded path the line continues from the last figure; otherwise it starts at the
    // current position.
    if (!cairo_has_current_point(cr_)) {
      cairo_move_to(cr_, state_.x, state_.y);
    }
  }

  void Points(const uint8_t* r, uint32_t type) {
    // The 32-bit record types are numbered below the 16-bit ones, so one comparison tells the
    // point size.
    bool wide = type <= EMR_POLYLINETO;
    uint32_t count = ReadU32(r + 24);
    const uint8_t* at = r + 28;
    auto point = [&](uint32_t i, double& x, double& y) {
      if (wide) {
        x = ReadI32(at + 8 * i);
        y = ReadI32(at + 8 * i + 4);
      } else {
        x = ReadI16(at + 4 * i);
        y = ReadI16(at + 4 * i + 2);
      }
    };
    // Folds the 16-bit types onto the 32-bit ones, 83 lower: 86 becomes 3, a polygon.
    uint32_t kind = wide ? type : type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER);
    if (count == 0 || !Begin()) {
      return;
    }
    double x, y;
    uint32_t first = 0;
    // These kinds bring their own start point; the "TO" kinds start from the current position and
    // use point 0 as an ordinary one.
    if (kind == EMR_POLYBEZIER || kind == EMR_POLYGON || kind == EMR_POLYLINE) {
      point(0, x, y);
      cairo_move_to(cr_, x, y);
      first = 1;
    } else {
      MoveToCurrent();
    }
    if (kind == EMR_POLYBEZIER || kind == EMR_POLYBEZIERTO) {
      // A curve takes three points, and an incomplete last group is dropped: a POLYBEZIER of 5
      // points uses 0 to 3 and ignores 4.
      for (uint32_t i = first; i + 2 < count; i += 3) {
        double x1, y1, x2, y2, x3, y3;
        point(i, x1, y1);
        point(i + 1, x2, y2);
        point(i + 2, x3, y3);
        cairo_curve_to(cr_, x1, y1, x2, y2, x3, y3);
      }
    } else {
      for (uint32_t i = first; i < count; ++i) {
        point(i, x, y);
        cairo_line_to(cr_, x, y);
      }
    }
    if (kind == EMR_POLYBEZIERTO || kind == EMR_POLYLINETO) {
      // Read before Finish, while the path still exists and the logical matrix is set, so the
      // result is in logical units.
      cairo_get_current_point(cr_, &state_.x, &state_.y);
    }
    if (kind == EMR_POLYGON) {
      cairo_close_path(cr_);
    }
    Finish(kind == EMR_POLYGON);
  }

  void Box(const uint8_t* r, uint32_t type) {
    double left = ReadI32(r + 8), top = ReadI32(r + 12), right = ReadI32(r + 16), bottom = ReadI32(r + 20);
    double w = right - left;
    double h = bottom - top;
    if (!Begin()) {
      return;
    }
    // Without this, an arc would be joined by a line to the last point of the path being recorded.
    cairo_new_sub_path(cr_);
    if (type == EMR_RECTANGLE) {
      cairo_rectangle(cr_, left, top, w, h);
    } else {
      // An ellipse is a rounded box whose corners take up its full size. For EMR_ROUNDRECT the
      // corner is limited to the box: 140 in a box 100 wide becomes 100, radius 50.
      double cw = type == EMR_ELLIPSE ? w : std::min<double>(std::abs(ReadI32(r + 24)), std::fabs(w));
      double ch = type == EMR_ELLIPSE ? h : std::min<double>(std::abs(ReadI32(r + 28)), std::fabs(h));
      RoundedBox(left, top, w, h, cw / 2, ch / 2);
    }
    Finish(true);
  }

  void RoundedBox(double x, double y, double w, double h, double rx, double ry) {
    // Scaling by zero would put the context into an error state, so such corners are square.
    if (rx <= 0 || ry <= 0) {
      cairo_rectangle(cr_, x, y, w, h);
      return;
    }
    cairo_matrix_t saved;
    cairo_get_matrix(cr_, &saved);
    auto corner = [&](double cx, double cy, double from, double to) {
      cairo_save(cr_);
      cairo_translate(cr_, cx, cy);
      cairo_scale(cr_, rx, ry);
      cairo_arc(cr_, 0, 0, 1, from, to);
      // Restoring brings back the matrix but keeps the arc, as the path is not part of cairo's
      // saved state.
      cairo_restore(cr_);
    };
    // With y downwards: top right, bottom right, bottom left, top left. cairo_arc draws the
    // straight side from the previous corner by itself.
    corner(x + w - rx, y + ry, -M_PI / 2, 0);
    corner(x + w - rx, y + h - ry, 0, M_PI / 2);
    corner(x + rx, y + h - ry, M_PI / 2, M_PI);
    corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
  }

  // Slot 0 is not used. Null for an index outside the table, and the record is then ignored.
  PlayObject* Slot(uint32_t index) {
    return index > 0 && index < objects_.size() ? &objects_[index] : nullptr;
  }

  // Values are copied into the state, so deleting or replacing a selected object does not change
  // the current pen or brush. A set top bit means a stock object: 0x80000007 asks for Stock(7).
  void Select(uint32_t index) {
    if (index & kEmfStockBit) {
      HGDIOBJ stock = Stock(static_cast<int>(index & ~kEmfStockBit));
      if (const Pen* pen = Find<Pen>(stock)) {
        state_.pen = PlayPen{pen->style == PS_NULL, true, 1, pen->color};
      } else if (const Brush* brush = Find<Brush>(stock)) {
        state_.brush = PlayBrush{brush->null, brush->color};
      }
      return;
    }
    if (PlayObject* o = Slot(index)) {
      if (o->pen) state_.pen = *o->pen;
      if (o->brush) state_.brush = *o->brush;
    }
  }

  // Copied here and appended in RenderPath under the same canvas matrix, so mapping changes in
  // between do not move the path.
  void EndPath() {
    inPath_ = false;
    UseCanvas();
    path_.reset(cairo_copy_path(cr_));
    cairo_new_path(cr_);
  }

  void RenderPath(bool fill, bool stroke) {
    if (!path_) {
      return;
    }
    UseCanvas();
    cairo_new_path(cr_);
    cairo_append_path(cr_, path_.get());
    if (fill) {
      Fill();
    }
    if (stroke) {
      Stroke();
    }
    cairo_new_path(cr_);
    // A path is drawn once; a further fill or stroke record does nothing until another
    // EMR_ENDPATH.
    path_.reset();
  }

  // Type and size take the first 8 bytes, so fields start at offset 8. The reads are unchecked and
  // rely on the parser's checks.
  void Record(const uint8_t* r) {
    uint32_t type = ReadU32(r);
    switch (type) {
      case EMR_POLYBEZIER:
      case EMR_POLYGON:
      case EMR_POLYLINE:
      case EMR_POLYBEZIERTO:
      case EMR_POLYLINETO:
      case EMR_POLYBEZIER16:
      case EMR_POLYGON16:
      case EMR_POLYLINE16:
      case EMR_POLYBEZIERTO16:
      case EMR_POLYLINETO16:
        Points(r, type);
        break;
      case EMR_SETWINDOWEXTEX:
        state_.windowExt = SIZE{ReadI32(r + 8), ReadI32(r + 12)};
        break;
      case EMR_SETWINDOWORGEX:
        state_.windowOrg = POINT{ReadI32(r + 8), ReadI32(r + 12)};
        break;
      case EMR_SETVIEWPORTEXTEX:
        state_.viewportExt = SIZE{ReadI32(r + 8), ReadI32(r + 12)};
        break;
      case EMR_SETVIEWPORTORGEX:
        state_.viewportOrg = POINT{ReadI32(r + 8), ReadI32(r + 12)};
        break;
      case EMR_SETMAPMODE:
        state_.mapMode = ReadI32(r + 8);
        break;
      case EMR_SETPOLYFILLMODE:
        state_.fillMode = ReadI32(r + 8) == WINDING ? WINDING : ALTERNATE;
        break;
      case EMR_MOVETOEX:
        state_.x = ReadI32(r + 8);
        state_.y = ReadI32(r + 12);
        // Outside a path the position is just remembered, and MoveToCurrent uses it later.
        if (inPath_ && UseLogical()) {
          cairo_move_to(cr_, state_.x, state_.y);
        }
        break;
      case EMR_LINETO:
        if (Begin()) {
          MoveToCurrent();
          cairo_line_to(cr_, ReadI32(r + 8), ReadI32(r + 12));
          Finish(false);
        }
        // The position advances even when a flat mapping kept the line from being drawn.
        state_.x = ReadI32(r + 8);
        state_.y = ReadI32(r + 12);
        break;
      case EMR_SAVEDC:
        saved_.push_back(state_);
        break;
      case EMR_RESTOREDC:
        Restore(ReadI32(r + 8));
        break;
      case EMR_SELECTOBJECT:
        Select(ReadU32(r + 8));
        break;
      case EMR_DELETEOBJECT:
        if (PlayObject* o = Slot(ReadU32(r + 8))) *o = PlayObject{};
        break;
      case EMR_CREATEPEN:
        if (PlayObject* o = Slot(ReadU32(r + 8))) {
          uint32_t style = ReadU32(r + 12);
          // A width of 0 or less makes a cosmetic pen, one pixel at any scale.
          int width = ReadI32(r + 16);
          *o = PlayObject{PlayPen{(style & kPenStyleMask) == PS_NULL, width <= 0, double(std::max(width, 1)),
                                  ReadU32(r + 24) & 0xFFFFFF},
                          std::nullopt};
        }
        break;
      case EMR_EXTCREATEPEN:
        if (PlayObject* o = Slot(ReadU32(r + 8))) {
          uint32_t style = ReadU32(r + 28);
          // The pen draws nothing if either its style or its brush is null.
          bool null = (style & kPenStyleMask) == PS_NULL || ReadU32(r + 36) == BS_NULL;
          *o = PlayObject{PlayPen{null, (style & kPenTypeMask) == 0,
                                  double(std::max<uint32_t>(ReadU32(r + 32), 1)), ReadU32(r + 40) & 0xFFFFFF},
                          std::nullopt};
        }
        break;
      case EMR_CREATEBRUSHINDIRECT:
        if (PlayObject* o = Slot(ReadU32(r + 8))) {
          *o = PlayObject{std::nullopt, PlayBrush{ReadU32(r + 12) == BS_NULL, ReadU32(r + 16) & 0xFFFFFF}};
        }
        break;
      case EMR_ELLIPSE:
      case EMR_RECTANGLE:
      case EMR_ROUNDRECT:
        Box(r, type);
        break;
      case EMR_BEGINPATH:
        inPath_ = true;
        cairo_new_path(cr_);
        break;
      case EMR_ENDPATH:
        EndPath();
        break;
      case EMR_CLOSEFIGURE:
        if (inPath_ && cairo_has_current_point(cr_)) cairo_close_path(cr_);
        break;
      case EMR_FILLPATH:
        RenderPath(true, false);
        break;
      case EMR_STROKEANDFILLPATH:
        RenderPath(true, true);
        break;
      case EMR_STROKEPATH:
        RenderPath(false, true);
        break;
      default:
        break;  // records this player does not draw
    }
  }

  void Restore(int which) {
    // Negative: that many levels back; positive: the n-th saved state.
    size_t depth = saved_.size();
    // With three states saved, -1 picks index 2 and 1 picks index 0; 0, 4 or -4 give depth, and
    // the record is ignored. Widening to int64_t lets the lowest int be negated.
    size_t target = which < 0 ? (size_t(-int64_t(which)) <= depth ? depth - size_t(-int64_t(which)) : depth)
                              : (which >= 1 && size_t(which) <= depth ? size_t(which) - 1 : depth);
    if (target >= depth) {
      return;
    }
    state_ = saved_[target];
    // Drops the restored state and those saved after it.
    saved_.resize(target);
  }

  cairo_t* cr_;
  const EmfPicture& picture_;
  std::vector<PlayObject> objects_;
  std::vector<PlayState> saved_;
  PlayState state_;
  cairo_matrix_t canvas_;
  cairo_matrix_t frameToDst_;
  bool inPath_ = false;
  PathPtr path_;
};

}  // namespace

void PlayEmf(HDC hdc, const EmfPicture& picture, const RECT& dst) {
  Dc* dc = FindDc(hdc);
  cairo_t* cr = dc ? Canvas(*dc) : nullptr;
  if (!cr) {
    return;
  }
  // A flat destination would need a zero scale, which cairo cannot invert.
  if (dst.right == dst.left || dst.bottom == dst.top) {
    return;
  }
  cairo_save(cr);
  // cairo_save does not cover the path, so leftovers from earlier drawing are cleared here.
  cairo_new_path(cr);
  Player(cr, picture, dst).Play();
  cairo_restore(cr);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    DropCanvas(*dc);  // a broken picture must not break the DC's later drawing
  }
}

}  // namespace gdi
