#include "base/display_scale.h"
#include "platform/win32.h"

double ScaleFactor = 1.0;

double ReadDisplayScale() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi * (1.0 / 96);
}

int ScaleInt(int n) { return static_cast<int>(static_cast<double>(n) * ScaleFactor); }

int ScaleReal(double x) { return static_cast<int>(x * ScaleFactor); }

// The 0.7 is added to the factor, not to the product, so thin strokes stay
// one pixel up to 120 DPI and become two from 144 DPI on.
int ScaleStroke(double x) { return static_cast<int>((ScaleFactor + 0.7) * x); }
