// Shaped windows on SDL's x11 driver through the X Shape extension: the
// bounding shape (what is drawn) and the input shape (what takes the pointer).
// GUI thread only, as every Xlib call.
#pragma once
#include <SDL.h>
#include <cairo.h>

namespace backend {

// False when the window is not an X11 one or the server has no Shape
// extension (or no input shapes): the window then stays whole and clickable.
// `visible` null: the whole window; `input` null: as `visible`.
bool X11SetShape(SDL_Window* window, const cairo_region_t* visible, const cairo_region_t* input);

}  // namespace backend
