// The now-playing panel (window id 7): cover, title and artist of the song.
#pragma once
#include <cstdint>
#include <string>
#include "platform/win32.h"

// Decoded cover pixels: red, green, blue, alpha per pixel, top row first, rows without gaps.
struct PixelImage {
  int64_t width = 0;
  int64_t height = 0;
  std::string pixels;
};

// A new 32-bit bitmap of the image (blue, green, red, alpha per pixel); the caller deletes it.
HBITMAP CoverBitmapFromPixels(const PixelImage& image);
LRESULT CALLBACK NowPlayingPanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
