// Reads any bytes as an enhanced metafile and plays what is accepted.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/gdi/emf.h"
#include "platform/win32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto picture = gdi::ParseEmf(std::vector<uint8_t>(data, data + size));
  if (!picture) return 0;
  static HDC canvas = [] {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, CreateBitmap(32, 32, 1, 32, nullptr));
    return dc;
  }();
  RECT target{2, 3, 30, 29};
  gdi::PlayEmf(canvas, *picture, target);
  return 0;
}
