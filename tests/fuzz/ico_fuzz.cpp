// Loads any bytes as an icon file through LoadImageA, as the program does.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "platform/gdi/icon.h"
#include "platform/win32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps fuzzers running side by side off each other's file; each input overwrites
  // the last one.
  static const std::string path = "/tmp/sonabri-fuzz-" + std::to_string(getpid()) + ".ico";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  auto icon = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  // Refused bytes leave a null handle; an accepted icon is destroyed again so that long runs don't
  // pile up handles.
  if (icon) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    gdi::IconPixels(icon, 32, pixels, width, height);
    DestroyIcon(icon);
  }
  return 0;
}
