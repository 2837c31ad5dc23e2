// Filling and stroking a cairo path as GDI paints them, shared by the shapes
// and the metafile player so both draw alike.
#pragma once
#include <cairo.h>
#include "platform/win32_types.h"

namespace gdi {

// Fills the current path by the polygon fill mode (ALTERNATE or WINDING) and
// keeps the path for a stroke that may follow.
void FillPath(cairo_t* cr, COLORREF color, int polyFillMode);

// Strokes the current path, already laid through pixel centres, with round
// caps and joins as GDI's geometric pens have, and clears it.
void StrokePath(cairo_t* cr, COLORREF color, double width);

}  // namespace gdi
