// The desktop's logical resolution, as GTK and Qt read it on X11.
#pragma once

namespace backend {

// A resolution written as a setting ("144", "144.0"), rounded; 0 unless it is a positive number.
int ParseDpi(const char* text);

// Xft.dpi from the X resource database (what xrdb merges); 0 when unset or without an X display.
int XftDpi();

}  // namespace backend
