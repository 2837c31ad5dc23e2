/*
 * Cuts an X11 window to cairo regions: SDL supplies the X handles, the server is asked once
 * whether it can shape input, then each region replaces the bounding or input shape as a list of
 * rectangles.
 */
#include "platform/backend/x11_shape.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <vector>

namespace backend {
namespace {

// Input shapes came with version 1.1 of the extension.
bool HasInputShapes(Display* display) {
  // -1 means not asked yet; version 1.0 then gives 0, 1.1 gives 1.
  static int known = -1;  // GUI thread
  if (known < 0) {
    int event = 0, error = 0, major = 0, minor = 0;
    known = XShapeQueryExtension(display, &event, &error) && XShapeQueryVersion(display, &major, &minor) &&
            (major > 1 || (major == 1 && minor >= 1));
  }
  return known == 1;
}

void Combine(Display* display, Window window, int kind, const cairo_region_t* region) {
  if (!region) {
    // A None mask removes the shape, so the window is whole again; an empty region instead sets
    // zero rectangles, which leaves nothing.
    XShapeCombineMask(display, window, kind, 0, 0, None, ShapeSet);
    return;
  }
  const int count = cairo_region_num_rectangles(region);
  std::vector<XRectangle> rects(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    rects[static_cast<size_t>(i)] =
        XRectangle{static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                   static_cast<unsigned short>(r.height)};
  }
  // YXBanded promises rectangles sorted in bands by y, then x, as cairo regions keep them.
  XShapeCombineRectangles(display, window, kind, 0, 0, rects.data(), count, ShapeSet, YXBanded);
}

}  // namespace

bool X11SetShape(SDL_Window* window, const cairo_region_t* visible, const cairo_region_t* input) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  if (!HasInputShapes(display)) return false;
  const Window xwindow = info.info.x11.window;
  Combine(display, xwindow, ShapeBounding, visible);
  Combine(display, xwindow, ShapeInput, input ? input : visible);
  // Xlib buffers requests; unflushed, the shape could wait for a later call.
  XFlush(display);
  return true;
}

}  // namespace backend
