// The cover picture as the now-playing panel keeps it: decoded once per song
// and scaled to the panel's square, on the work item that fetched it.
#pragma once
#include <cstdint>
#include <string>

// Decoded cover pixels: red, green, blue, alpha per pixel, top row first, rows without gaps.
struct PixelImage {
  int64_t width = 0;
  int64_t height = 0;
  std::string pixels;
};

// The side of the now-playing panel's cover square, in 96-DPI pixels.
constexpr int CoverSide = 43;

// Larger pictures are refused before decoding: they would take seconds and
// gigabytes to decode, for a square of 43 pixels.
constexpr int MaxCoverSide = 4096;
constexpr int64_t MaxCoverBytes = int64_t(64) << 20;

// The cover file scaled to side x side; empty when it cannot be read or is too large.
PixelImage DecodeCover(const std::string& file, int side);
