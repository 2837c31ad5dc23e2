/*
 * Fills and strokes the current cairo path in a COLORREF; FillPath has to come before StrokePath
 * when both are wanted, because only the fill keeps the path.
 */
#include "platform/gdi/path_paint.h"

#include "platform/gdi/dc.h"

namespace gdi {

void FillPath(cairo_t* cr, COLORREF color, int polyFillMode) {
  cairo_set_fill_rule(cr, polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  SetSource(cr, color);
  cairo_fill_preserve(cr);
}

void StrokePath(cairo_t* cr, COLORREF color, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetSource(cr, color);
  cairo_stroke(cr);
}

}  // namespace gdi
