// Pixel sets of GDI's filled shapes, built row by row: a pixel belongs to a
// shape when its centre lies inside it, so results are exact and symmetric.
#pragma once
#include "platform/gdi/cairo_ptr.h"

namespace gdi {

// The box [left, right) x [top, bottom) with corners rounded by an ellipse of
// cornerWidth x cornerHeight (clamped to the box; below 2 the corner is square).
RegionPtr RoundBoxPixels(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);

// The pixels `depth` steps inside the shape's edge and beyond, as a pen of that
// width drawn along the inside of the edge; what remains is the shape's interior.
RegionPtr Erode(const cairo_region_t* shape, int depth);

// shape minus its interior after `depth` steps: the outline ring.
RegionPtr Ring(const cairo_region_t* shape, int depth);

}  // namespace gdi
