// LoadImageA for icon files and DestroyIcon. Every size and offset in the file
// is checked before use; a file with no readable picture gives no icon.
#include "platform/gdi/icon.h"

#include <cairo.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include "platform/gdi/cairo_ptr.h"
#include "platform/user/user.h"

namespace gdi {
namespace {

constexpr size_t kMaxIconFileBytes = 16u << 20;
// Bounds one decoded picture to 1024 * 1024 * 4 bytes, 4 MiB, which also keeps the size products
// in the decoders from overflowing.
constexpr uint32_t kMaxSide = 1024;
constexpr size_t kDirHeader = 6;
constexpr size_t kDirEntry = 16;
constexpr size_t kBmpHeader = 40;
constexpr uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // straight alpha, top row first
};

// A stored icon has at least one picture, since ParseIco returns null otherwise; IconPixels relies
// on this.
struct Icon {
  std::vector<Picture> pictures;
};

// Owns the live icons. A handle is the address of its Icon, which stays put when the map grows
// because the map holds pointers.
std::unordered_map<HICON, std::unique_ptr<Icon>>& Icons() {
  static std::unordered_map<HICON, std::unique_ptr<Icon>> icons;
  return icons;
}

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
// U16 returns uint32_t, so the upper half is shifted as unsigned and cannot overflow a signed int.
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
// PNG stores its numbers with the high byte first, unlike the ICO and BMP fields.
uint32_t BigU32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

// Feeds cairo from memory. It delivers the full length or an error, and at never passes size, so
// the subtraction cannot wrap.
cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  if (length > source->size - source->at) {
    return CAIRO_STATUS_READ_ERROR;
  }
  std::memcpy(out, source->data + source->at, length);
  source->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// Decodes through cairo and converts its premultiplied pixels to the straight alpha that Picture
// holds.
bool DecodePng(const uint8_t* data, size_t size, Picture& picture) {
  // The header chunk follows the signature: refuse huge pictures before decoding.
  if (size < 24 || BigU32(data + 16) == 0 || BigU32(data + 16) > kMaxSide || BigU32(data + 20) == 0 ||
      BigU32(data + 20) > kMaxSide) {
    return false;
  }
  PngSource source{data, size};
  SurfacePtr surface(cairo_image_surface_create_from_png_stream(ReadPng, &source));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return false;
  }
  // Cairo asks for a flush before its pixels are read directly.
  cairo_surface_flush(surface.get());
  picture.width = cairo_image_surface_get_width(surface.get());
  picture.height = cairo_image_surface_get_height(surface.get());
  int stride = cairo_image_surface_get_stride(surface.get());
  cairo_format_t format = cairo_image_surface_get_format(surface.get());
  const uint8_t* pixels = cairo_image_surface_get_data(surface.get());
  picture.argb.resize(size_t(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      uint32_t p = row[x];
      // Only ARGB32 is read as having alpha in the top byte; otherwise the pixel is taken as
      // opaque.
      uint32_t a = format == CAIRO_FORMAT_ARGB32 ? p >> 24 : 0xFF;
      // Adding a / 2 rounds to nearest: with alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 =
      // 128. Alpha 0 gives 0 instead of a division by zero, and the cap covers a colour above its
      // alpha.
      auto unpremultiply = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      uint32_t r = unpremultiply((p >> 16) & 0xFF);
      uint32_t g = unpremultiply((p >> 8) & 0xFF);
      uint32_t b = unpremultiply(p & 0xFF);
      picture.argb[size_t(y) * picture.width + x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  return true;
}

// A 32-bit DIB: BGRA rows bottom-up, then a 1-bit AND mask that only counts
// when every alpha byte is zero (pictures of the time before alpha).
bool DecodeBmp(const uint8_t* data, size_t size, Picture& picture) {
  if (size < kBmpHeader || U32(data) < kBmpHeader || U32(data) > size) {
    return false;
  }
  int32_t width = static_cast<int32_t>(U32(data + 4));
  // The height field counts the colour rows and the mask rows together, so a picture 32 high says
  // 64. A value of 1 halves to 0 and is refused below.
  int32_t doubled = static_cast<int32_t>(U32(data + 8));
  uint32_t bits = U16(data + 14);
  uint32_t compression = U32(data + 16);
  if (bits != 32 || (compression != 0 && compression != 3) || width <= 0 || width > int32_t(kMaxSide) ||
      doubled <= 0 || doubled / 2 > int32_t(kMaxSide) || doubled / 2 == 0) {
    return false;
  }
  int height = doubled / 2;
  // With compression 3 a 40-byte header is followed by three 4-byte masks, so pixels start at 52.
  // A longer header holds the masks itself.
  size_t start = U32(data) + (compression == 3 && U32(data) == kBmpHeader ? 12 : 0);  // colour masks
  if (start > size) {
    return false;
  }
  size_t colorBytes = size_t(width) * height * 4;
  // Mask rows are padded to 32 bits: a width of 16 takes 4 bytes and a width of 48 takes 8.
  size_t maskStride = (size_t(width) + 31) / 32 * 4;
  if (colorBytes > size - start) {
    return false;
  }
  const uint8_t* colors = data + start;
  // A missing or cut-off mask is tolerated; a picture without alpha is then fully opaque.
  const uint8_t* mask = size - start - colorBytes >= maskStride * height ? colors + colorBytes : nullptr;
  bool anyAlpha = false;
  // The whole picture is scanned before any pixel is converted, because one nonzero alpha byte
  // anywhere decides how all of them are read.
  for (size_t i = 0; i < colorBytes; i += 4) {
    anyAlpha |= colors[i + 3] != 0;
  }
  picture.width = width;
  picture.height = height;
  picture.argb.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = colors + size_t(height - 1 - y) * width * 4;
    const uint8_t* maskRow = mask ? mask + size_t(height - 1 - y) * maskStride : nullptr;
    for (int x = 0; x < width; ++x) {
      uint32_t alpha = row[x * 4 + 3];
      if (!anyAlpha) {
        // The highest bit is the leftmost pixel: x = 10 is bit 5 of byte 1.
        bool transparent = maskRow && (maskRow[x / 8] >> (7 - x % 8)) & 1;
        alpha = transparent ? 0 : 0xFF;
      }
      picture.argb[size_t(y) * width + x] =
          alpha << 24 | uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4];
    }
  }
  return true;
}

// Accepts type 1 (icon) and type 2 (cursor) files. A picture that is out of bounds or does not
// decode is skipped, so the others can still be used; null means none was left.
std::unique_ptr<Icon> ParseIco(const std::vector<uint8_t>& bytes) {
  const uint8_t* data = bytes.data();
  if (bytes.size() < kDirHeader || U16(data) != 0 || (U16(data + 2) != 1 && U16(data + 2) != 2)) {
    return nullptr;
  }
  size_t count = U16(data + 4);
  if (count == 0 || kDirHeader + count * kDirEntry > bytes.size()) {
    return nullptr;
  }
  auto icon = std::make_unique<Icon>();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + kDirHeader + i * kDirEntry;
    // The directory's own width, height and depth are not consulted; the size comes from the
    // picture data.
    size_t length = U32(entry + 8);
    size_t offset = U32(entry + 12);
    // The offset is tested first so the subtraction cannot wrap, and the minimum of 8 bytes lets
    // the PNG signature be compared.
    if (offset > bytes.size() || length > bytes.size() - offset || length < 8) {
      continue;
    }
    const uint8_t* image = data + offset;
    Picture picture;
    bool png = std::memcmp(image, kPngMagic, sizeof kPngMagic) == 0;
    if (png ? DecodePng(image, length, picture) : DecodeBmp(image, length, picture)) {
      icon->pictures.push_back(std::move(picture));
    }
  }
  // The move is written out because a conditional expression gets no implicit move on return.
  return icon->pictures.empty() ? nullptr : std::move(icon);
}

std::string LocalPath(LPCSTR name) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace

// Picks one picture and copies it out, so the pixels outlive the icon. With sides 16, 32 and 48, a
// wanted size of 24 gives 32 and a wanted size of 64 gives 48. Of equal sides the earlier one
// stays.
bool IconPixels(HICON icon, int wantedSize, std::vector<uint32_t>& argb, int& width, int& height) {
  auto it = Icons().find(icon);
  if (it == Icons().end()) {
    return false;
  }
  const Picture* best = nullptr;
  for (const Picture& p : it->second->pictures) {
    int side = std::max(p.width, p.height);
    int bestSide = best ? std::max(best->width, best->height) : 0;
    bool fits = side >= wantedSize;
    bool bestFits = best && bestSide >= wantedSize;
    if (!best || (fits && (!bestFits || side < bestSide)) || (!fits && !bestFits && side > bestSide)) {
      best = &p;
    }
  }
  argb = best->argb;
  width = best->width;
  height = best->height;
  return true;
}

}  // namespace gdi

// The requested size is ignored: all readable pictures are kept, and IconPixels chooses among them
// later. IS_INTRESOURCE is tested before name is read as a string, since such a value is a number
// and not a pointer to text.
HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT load) {
  if (!name || IS_INTRESOURCE(name) || type != IMAGE_ICON || !(load & LR_LOADFROMFILE)) {
    return nullptr;
  }
  std::ifstream file(gdi::LocalPath(name), std::ios::binary | std::ios::ate);
  if (!file || file.tellg() < 0 || static_cast<size_t>(file.tellg()) > gdi::kMaxIconFileBytes) {
    return nullptr;
  }
  file.seekg(0);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::unique_ptr<gdi::Icon> icon = gdi::ParseIco(bytes);
  if (!icon) {
    return nullptr;
  }
  // The address must be taken before the move, which leaves icon null.
  auto handle = reinterpret_cast<HICON>(icon.get());
  gdi::Icons().emplace(handle, std::move(icon));
  return handle;
}

BOOL DestroyIcon(HICON icon) { return gdi::Icons().erase(icon) ? TRUE : FALSE; }
