// A decoded cover as a bitmap to draw: the now-playing panel's and the lyrics page's.
#pragma once
#include "platform/win32.h"
#include "player/cover_image.h"

// A new 32-bit bitmap of the image (blue, green, red, alpha per pixel); the caller deletes it.
HBITMAP CoverBitmapFromPixels(const PixelImage& image);
