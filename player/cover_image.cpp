/*
 * Turns an encoded picture into a small square of RGBA pixels, checking its size from the header
 * before decoding and then averaging blocks of pixels.
 */
#include "player/cover_image.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <stb/stb_image.h>

namespace {

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// A 4096 x 4096 picture takes exactly 64 MiB and passes, as both limits are inclusive.
bool TooLarge(int width, int height) {
  return width > MaxCoverSide || height > MaxCoverSide || int64_t(width) * height * 4 > MaxCoverBytes;
}

// Each square pixel is the average of the picture's pixels it covers (at least one).
PixelImage Squeeze(const stbi_uc* pixels, int width, int height, int side) {
  PixelImage image{side, side, std::string(size_t(side) * side * 4, '\0')};
  for (int ty = 0; ty < side; ++ty) {
    const int y0 = int(int64_t(ty) * height / side);
    // Neighbouring blocks meet without overlap when shrinking: 100 rows into 43 give 0-2, 2-4,
    // 4-6. When enlarging, the max keeps one row in the block, so count cannot be 0.
    const int y1 = std::max(y0 + 1, int(int64_t(ty + 1) * height / side));
    for (int tx = 0; tx < side; ++tx) {
      const int x0 = int(int64_t(tx) * width / side);
      const int x1 = std::max(x0 + 1, int(int64_t(tx + 1) * width / side));
      uint64_t sum[4] = {};
      for (int y = y0; y < y1; ++y) {
        const stbi_uc* p = pixels + (size_t(y) * width + x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4) {
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      const uint64_t count = uint64_t(y1 - y0) * (x1 - x0);
      char* out = &image.pixels[(size_t(ty) * side + tx) * 4];
      // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2.
      for (int c = 0; c < 4; ++c) out[c] = static_cast<char>((sum[c] + count / 2) / count);
    }
  }
  return image;
}

}  // namespace

PixelImage DecodeCover(const std::string& file, int side) {
  if (file.empty() || file.size() > INT_MAX || side <= 0) return {};
  const auto* data = reinterpret_cast<const stbi_uc*>(file.data());
  const int length = static_cast<int>(file.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels) || TooLarge(width, height)) return {};
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 4));
  // Decoding writes width and height again, so they are checked again before Squeeze relies on
  // them.
  if (!pixels || TooLarge(width, height)) return {};
  return Squeeze(pixels.get(), width, height, side);
}
