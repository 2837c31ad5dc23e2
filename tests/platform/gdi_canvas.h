// A memory DC with a bitmap selected, for drawing tests that need no window.
#pragma once
#include <string>
#include <vector>
#include "platform/win32.h"

// Gives a test a DC to draw into and ways to read back what was drawn. The constructor selects a
// new 32-bit bitmap and fills it with the background; Pixel reads the bitmap's memory directly,
// and Picture and Count build on Pixel. The canvas owns the DC and the bitmap and frees both when
// it goes out of scope.
class GdiCanvas {
 public:
  GdiCanvas(int width, int height, COLORREF background = RGB(255, 255, 255))
      : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(width, height, 1, 32, nullptr);
    previous_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(background);
    // A bitmap made from null bits has undefined contents, so the fill is what makes untouched
    // pixels comparable.
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~GdiCanvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // A copy would hold the same handles, and both destructors would free them.
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }

  // No range check: x and y must lie inside the bitmap.
  COLORREF Pixel(int x, int y) const {
    BITMAP info{};
    GetObjectA(bitmap_, sizeof info, &info);
    auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(info.bmBits) + y * info.bmWidthBytes);
    // Memory holds red in the high byte and COLORREF in the low one, so 0x00FF0000 comes back as
    // RGB(255, 0, 0). The top byte, alpha, is dropped.
    uint32_t argb = row[x];
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }

  // The picture as text, one string per row: each pixel is the character given
  // for its colour, '?' for any other colour.
  std::vector<std::string> Picture(const std::vector<std::pair<COLORREF, char>>& legend) const {
    std::vector<std::string> rows;
    for (int y = 0; y < height_; ++y) {
      std::string row;
      for (int x = 0; x < width_; ++x) {
        char c = '?';
        for (const auto& [color, mark] : legend) {
          // The search does not stop at a match, so if a colour is listed twice the later
          // character wins.
          if (Pixel(x, y) == color) {
            c = mark;
          }
        }
        row += c;
      }
      rows.push_back(row);
    }
    return rows;
  }

  int Count(COLORREF color) const {
    int n = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        n += Pixel(x, y) == color;
      }
    }
    return n;
  }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
};
