// Icons read from ICO files (PNG or 32-bit BMP pictures), for window icons.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/win32_types.h"

namespace gdi {

// The icon's picture nearest `wantedSize` pixels (the smallest at least that
// large, else the largest) as straight-alpha 0xAARRGGBB pixels, top row first.
// False for a handle that is not a live icon.
bool IconPixels(HICON icon, int wantedSize, std::vector<uint32_t>& argb, int& width, int& height);

}  // namespace gdi
