// Bitmaps (32-bit, kept opaque: GDI's display ignores their alpha) and blits.
#include <cstring>
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Both creation functions end here. `bits` is read as width * height packed 32-bit pixels, top row
// first; null gives an opaque black bitmap. Sizes outside 1 to 32767 return null.
HBITMAP AddBitmap(int width, int height, const void* bits) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
    return nullptr;
  }
  gdi::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  // cairo wants a flush before its pixels are touched directly and mark_dirty afterwards, or it
  // may work from stale contents.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  int stride = cairo_image_surface_get_stride(surface.get());
  const auto* source = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < height; ++y) {
    // Surface rows are `stride` bytes apart, source rows `width` pixels. The size_t matters: at
    // 32767 x 32767 the last row starts beyond 4 billion bytes, more than an int holds.
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      row[x] = (source ? source[static_cast<size_t>(y) * width + x] : 0) | kOpaque;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return static_cast<HBITMAP>(gdi::AddObject(gdi::Bitmap{std::move(surface), nullptr}));
}

// The source DC's pixels as a pattern placed so that source point (srcX, srcY)
// lands on (x, y) of the destination, scaled by (scaleX, scaleY).
bool PaintFrom(gdi::Dc& dst, int x, int y, int width, int height, gdi::Dc& src, int srcX, int srcY,
               double scaleX, double scaleY, cairo_filter_t filter) {
  cairo_t* cr = gdi::Canvas(dst);
  if (!cr || !src.surface) {
    return cr != nullptr;
  }
  gdi::DropCanvas(src);  // flushes what was drawn into the source
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src.surface);
  cairo_matrix_t matrix;
  // A pattern matrix maps destination to source, and the last call acts first: subtract x, divide
  // by the scale, add the source position. With x = 10, srcX = 4, scaleX = 2 and a source origin
  // of 0, destination 14 becomes 4, then 2, then 6.
  cairo_matrix_init_translate(&matrix, srcX + src.origin.x, srcY + src.origin.y);
  cairo_matrix_scale(&matrix, 1.0 / scaleX, 1.0 / scaleY);
  cairo_matrix_translate(&matrix, -x, -y);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_pattern_set_filter(pattern, filter);
  // Samples beyond the source's edge repeat the edge pixel instead of reading as transparent.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_set_source(cr, pattern);
  // SOURCE replaces the destination pixels instead of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  return true;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  // As in Win32 the depth is planes times bits per plane: 4 x 8 is 32 bits as well.
  if (planes * bitsPerPixel != 32) {
    return nullptr;
  }
  return AddBitmap(width, height, bits);
}

// The DC is just checked for existence; neither size nor depth is taken from it.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (!gdi::FindDc(hdc)) {
    return nullptr;
  }
  return AddBitmap(width, height, nullptr);
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  gdi::Dc* to = gdi::FindDc(dst);
  gdi::Dc* from = gdi::FindDc(src);
  if (!to || !from || rop != SRCCOPY || width <= 0 || height <= 0) {
    return FALSE;
  }
  return PaintFrom(*to, x, y, width, height, *from, srcX, srcY, 1.0, 1.0, CAIRO_FILTER_NEAREST);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  gdi::Dc* to = gdi::FindDc(dst);
  gdi::Dc* from = gdi::FindDc(src);
  if (!to || !from || rop != SRCCOPY || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) {
    return FALSE;
  }
  // HALFTONE smooths; the other stretch modes pick the nearest pixel.
  cairo_filter_t filter = to->stretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST;
  // The scale is destination over source: 10 source pixels onto 20 give 2.0.
  return PaintFrom(*to, x, y, width, height, *from, srcX, srcY, static_cast<double>(width) / srcWidth,
                   static_cast<double>(height) / srcHeight, filter);
}
