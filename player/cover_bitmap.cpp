/*
 * Swaps red and blue in a copy of the pixels, since the bitmap wants blue first; the image stays
 * unchanged.
 */
#include "player/cover_bitmap.h"

#include <string>
#include <utility>

HBITMAP CoverBitmapFromPixels(const PixelImage& image) {
  std::string bgra = image.pixels;
  const size_t count = size_t(image.width) * size_t(image.height);
  for (size_t i = 0; i < count; ++i) {
    std::swap(bgra[4 * i], bgra[4 * i + 2]);
  }
  return CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 4, 8, bgra.data());
}
