// Sizes are written in 96-DPI pixels and pass through these helpers on their way to Win32.
#pragma once

// Display resolution / 96; 1.0 until start-up reads the display, then fixed.
extern double ScaleFactor;

double ReadDisplayScale();  // LOGPIXELSX of the screen times 1/96
int ScaleInt(int n);        // whole sizes, truncated toward zero
int ScaleReal(double x);    // sizes with a fraction, truncated toward zero
int ScaleStroke(double x);  // pen widths that grow with the display: (factor + 0.7) * x
