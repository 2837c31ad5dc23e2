/*
 * Creates and destroys device contexts, keeps their drawing state and builds the cairo context
 * that draws through them. Canvas makes that context on first use from the surface, the combined
 * clip and the origin, and it stays in the Dc until DropCanvas discards it. Code that changes the
 * bitmap or the clip therefore has to call DropCanvas, while colours and modes are just stored in
 * the record. Surface DCs borrow their surface and end with DestroySurfaceDC; memory DCs draw on
 * the selected bitmap and end with DeleteDC.
 */
#include "platform/gdi/dc.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface_dc.h"

namespace gdi {
namespace {

RegionPtr CopyRegion(const cairo_region_t* region) { return RegionPtr(cairo_region_copy(region)); }

// New DCs start with stock objects, so the first SelectObject has a previous handle to return.
void InitDefaults(Dc& dc) {
  dc.pen = Stock(BLACK_PEN);
  dc.brush = Stock(WHITE_BRUSH);
  dc.font = Stock(SYSTEM_FONT);
}

int Complexity(const cairo_region_t* region) {
  int n = cairo_region_num_rectangles(region);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The clip in surface pixels: the DC's own limit and SelectClipRgn's, intersected.
RegionPtr EffectiveClip(const Dc& dc) {
  // Null means unclipped, which differs from an empty region: that one hides everything.
  if (!dc.baseClip && !dc.userClip) {
    return nullptr;
  }
  // Work on a copy, since the intersection below would otherwise shrink the DC's stored clip.
  RegionPtr clip = CopyRegion(dc.baseClip ? dc.baseClip.get() : dc.userClip.get());
  if (dc.baseClip && dc.userClip) {
    cairo_region_intersect(clip.get(), dc.userClip.get());
  }
  return clip;
}

// A bitmap can be marked as selected into one DC at a time. Null, with nothing changed, when
// another DC holds it or this is not a memory DC.
HGDIOBJ SelectBitmap(HDC hdc, Dc& dc, HGDIOBJ object, Bitmap& bitmap) {
  if (!dc.memory || (bitmap.selectedInto && bitmap.selectedInto != hdc)) {
    return nullptr;
  }
  HGDIOBJ previous = dc.bitmap;
  if (Bitmap* old = Find<Bitmap>(previous)) {
    old->selectedInto = nullptr;
  }
  // Marked after the old bitmap is released, so selecting the same bitmap again leaves it marked.
  bitmap.selectedInto = hdc;
  dc.bitmap = object;
  dc.surface = bitmap.surface.get();
  DropCanvas(dc);
  return previous;
}

}  // namespace

cairo_t* Canvas(Dc& dc) {
  if (dc.cr) {
    return dc.cr.get();
  }
  if (!dc.surface) {
    return nullptr;
  }
  dc.cr.reset(cairo_create(dc.surface));
  cairo_t* cr = dc.cr.get();
  if (RegionPtr clip = EffectiveClip(dc)) {
    int n = cairo_region_num_rectangles(clip.get());
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(clip.get(), i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    // The rectangles form one path and are clipped once; clipping one by one would intersect them.
    // An empty region leaves an empty path, which clips away all drawing.
    cairo_clip(cr);
  }
  // Translated after clipping, because the clip rectangles are in surface pixels, not logical
  // units.
  cairo_translate(cr, dc.origin.x, dc.origin.y);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  return cr;
}

void DropCanvas(Dc& dc) {
  if (dc.cr) {
    cairo_surface_flush(dc.surface ? dc.surface : cairo_get_target(dc.cr.get()));
  }
  dc.cr.reset();
}

// COLORREF keeps red in the low byte, so 0x0000FF becomes (1.0, 0, 0).
void SetSource(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

// The surface is borrowed and must outlive the DC; the clip is copied. A dpi of 0 or less becomes
// 96.
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, const cairo_region_t* clip, int dpi) {
  auto dc = std::make_unique<Dc>();
  dc->surface = surface;
  dc->origin = origin;
  if (clip) {
    dc->baseClip = CopyRegion(clip);
  }
  dc->dpi = dpi > 0 ? dpi : 96;
  gdi::InitDefaults(*dc);
  return AddDc(std::move(dc));
}

void DestroySurfaceDC(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (!dc || dc->memory) {
    return;
  }
  DropCanvas(*dc);
  RemoveDc(hdc);
}

}  // namespace gdi

using gdi::Dc;
using gdi::FindDc;

// The given DC contributes its dpi and nothing else; without one the default of 96 stays.
HDC CreateCompatibleDC(HDC hdc) {
  auto dc = std::make_unique<Dc>();
  dc->memory = true;
  if (Dc* like = FindDc(hdc)) {
    dc->dpi = like->dpi;
  }
  gdi::InitDefaults(*dc);
  HDC handle = gdi::AddDc(std::move(dc));
  // The unique_ptr was moved away, so the record is fetched again through its handle.
  Dc* made = FindDc(handle);
  HGDIOBJ one = gdi::Stock(gdi::kDefaultBitmapIndex);
  made->bitmap = one;
  made->surface = gdi::Find<gdi::Bitmap>(one)->surface.get();
  return handle;
}

BOOL DeleteDC(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (!dc || !dc->memory) {
    return FALSE;
  }
  gdi::DropCanvas(*dc);
  // Releases the bitmap for other DCs, but only if it is marked as held by this one.
  if (auto* bitmap = gdi::Find<gdi::Bitmap>(dc->bitmap); bitmap && bitmap->selectedInto == hdc) {
    bitmap->selectedInto = nullptr;
  }
  gdi::RemoveDc(hdc);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  Dc* dc = FindDc(hdc);
  if (!dc) {
    return 0;
  }
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return dc->dpi;
    case HORZRES:
      // The size of the surface in pixels, not of the screen.
      return dc->surface ? cairo_image_surface_get_width(dc->surface) : 0;
    case VERTRES:
      return dc->surface ? cairo_image_surface_get_height(dc->surface) : 0;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    default:
      return 0;
  }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Dc* dc = FindDc(hdc);
  gdi::Object* found = gdi::FindObject(object);
  if (!dc || !found) {
    return nullptr;
  }
  HGDIOBJ previous = nullptr;
  // The object's type picks the slot to replace; the old handle is returned so that callers can
  // put it back.
  std::visit(
      [&](auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, gdi::Pen>) {
          previous = dc->pen;
          dc->pen = object;
        } else if constexpr (std::is_same_v<T, gdi::Brush>) {
          previous = dc->brush;
          dc->brush = object;
        } else if constexpr (std::is_same_v<T, gdi::Font>) {
          previous = dc->font;
          dc->font = object;
        } else if constexpr (std::is_same_v<T, gdi::Bitmap>) {
          previous = gdi::SelectBitmap(hdc, *dc, object, data);
        } else if constexpr (std::is_same_v<T, gdi::Region>) {
          // A region yields SelectClipRgn's complexity code cast to a handle, not a previous
          // object.
          previous =
              reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
        }
      },
      found->data);
  return previous;
}

// A null region removes the user clip but leaves baseClip in force. A handle that is not a region
// fails before anything changes.
int SelectClipRgn(HDC hdc, HRGN region) {
  Dc* dc = FindDc(hdc);
  if (!dc) {
    return ERROR_REGION;
  }
  const cairo_region_t* pixels = gdi::RegionPixels(region);
  if (region && !pixels) {
    return ERROR_REGION;
  }
  gdi::DropCanvas(*dc);
  dc->userClip.reset();
  if (pixels) {
    // Copied, so later changes to the caller's region do not reach the DC. With origin (10, 20) a
    // corner at (0, 0) moves to (10, 20).
    dc->userClip = gdi::CopyRegion(pixels);
    cairo_region_translate(dc->userClip.get(), dc->origin.x, dc->origin.y);
  }
  gdi::RegionPtr clip = gdi::EffectiveClip(*dc);
  // No clip at all counts as one rectangle, the whole surface.
  return clip ? gdi::Complexity(clip.get()) : SIMPLEREGION;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Dc* dc = FindDc(hdc);
  if (!dc) {
    return 0xFFFFFFFF;
  }
  COLORREF previous = dc->textColor;
  // Masking to 24 bits keeps a stored colour from ever equalling the 0xFFFFFFFF error value.
  dc->textColor = color & 0xFFFFFF;
  return previous;
}

COLORREF GetTextColor(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->textColor : 0xFFFFFFFF;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Dc* dc = FindDc(hdc);
  if (!dc) {
    return 0xFFFFFFFF;
  }
  COLORREF previous = dc->bkColor;
  dc->bkColor = color & 0xFFFFFF;
  return previous;
}

COLORREF GetBkColor(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->bkColor : 0xFFFFFFFF;
}

int SetBkMode(HDC hdc, int mode) {
  Dc* dc = FindDc(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) {
    return 0;
  }
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

int GetBkMode(HDC hdc) {
  Dc* dc = FindDc(hdc);
  return dc ? dc->bkMode : 0;
}

int SetPolyFillMode(HDC hdc, int mode) {
  Dc* dc = FindDc(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) {
    return 0;
  }
  int previous = dc->polyFillMode;
  dc->polyFillMode = mode;
  return previous;
}

int SetStretchBltMode(HDC hdc, int mode) {
  Dc* dc = FindDc(hdc);
  // The range test relies on the stretch modes being consecutive numbers.
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) {
    return 0;
  }
  int previous = dc->stretchMode;
  dc->stretchMode = mode;
  return previous;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  Dc* dc = FindDc(hdc);
  if (!dc) {
    return FALSE;
  }
  if (previous) {
    *previous = dc->position;
  }
  dc->position = POINT{x, y};
  return TRUE;
}
