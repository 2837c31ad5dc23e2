// The device context record, and the one path from its logical coordinates to
// its surface: every drawing call asks for the DC's cairo context here,
// already clipped and translated.
#pragma once
#include <memory>
#include "platform/gdi/objects.h"

namespace gdi {

// A device context: the state Win32 keeps in one record, and where it draws.
struct Dc {
  bool memory = false;
  cairo_surface_t* surface = nullptr;  // not owned: the window's store or the selected bitmap's
  POINT origin{};                      // logical (0,0) in surface pixels
  RegionPtr baseClip;                  // surface pixels; null: the whole surface
  RegionPtr userClip;                  // SelectClipRgn, in surface pixels; null: none
  int dpi = 96;
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;  // memory DCs only
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  POINT position{};
  ContextPtr cr;  // made on first draw; dropped when target or clip change
};

HDC AddDc(std::unique_ptr<Dc> dc);
Dc* FindDc(HDC hdc);
void RemoveDc(HDC hdc);

// What a DC uses when its selected object is gone or was never set.
const Pen& DcPen(const Dc& dc);
const Brush& DcBrush(const Dc& dc);
HGDIOBJ DcFontHandle(const Dc& dc);

// The DC's context: clipped, logical (0,0) at the DC's origin, no antialiasing.
// Callers save and restore around their own settings. Null when the DC has
// nothing to draw into.
cairo_t* Canvas(Dc& dc);

// The context must be rebuilt (new target, new clip).
void DropCanvas(Dc& dc);

void SetSource(cairo_t* cr, COLORREF color);

}  // namespace gdi
