// Layered top-level windows: the colour key and the mouse's way through them.
#pragma once
#include "platform/user/window_tree.h"

namespace user {

// A layered window lets the point at window pixel (x, y) through to what lies
// beneath: all of it when WS_EX_TRANSPARENT, else a pixel of its colour key.
bool LetsPointThrough(const Window* top, int x, int y);
// Hands the backend window its shape from the surface as painted.
void ApplyShape(Window* top);
// After GWL_EXSTYLE changed: the top-most state and the shape follow.
void ExStyleChanged(Window* w, DWORD before);

}  // namespace user
