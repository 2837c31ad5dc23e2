// The one path from a DC's logical coordinates to its surface: every drawing
// call asks for the DC's cairo context here, already clipped and translated.
#pragma once
#include "platform/gdi/objects.h"

namespace gdi {

// The DC's context: clipped, logical (0,0) at the DC's origin, no antialiasing.
// Callers save and restore around their own settings. Null when the DC has
// nothing to draw into.
cairo_t* Canvas(Dc& dc);

// The context must be rebuilt (new target, new clip).
void DropCanvas(Dc& dc);

void SetSource(cairo_t* cr, COLORREF color);

}  // namespace gdi
