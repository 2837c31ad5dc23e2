/*
 * Tells picture types by their leading bytes and builds a placeholder PNG without an image
 * library. The placeholder is painted pixel by pixel into raw rows, packed by zlib, then wrapped
 * in the chunks the PNG format asks for.
 */
#include "library/picture.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace library {

namespace {

constexpr PictureType kJpeg{"image/jpeg", "jpg"};
constexpr PictureType kPng{"image/png", "png"};
constexpr PictureType kGif{"image/gif", "gif"};
constexpr PictureType kBmp{"image/bmp", "bmp"};

constexpr int kCoverSize = 256;

void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers type and data, as PNG requires.
// `type` must point to at least four characters.
void AppendChunk(std::string& png, const char* type, const std::string& data) {
  AppendBigEndian(png, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  AppendBigEndian(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A record on a dark red ground: the accent colour of the player.
void PaintPixel(int x, int y, unsigned char* rgb) {
  // The half pixel moves the origin to the true centre: x runs from -127.5 to 127.5, so the disc
  // is symmetric.
  double cx = x - kCoverSize / 2.0 + 0.5, cy = y - kCoverSize / 2.0 + 0.5;
  double r = std::sqrt(cx * cx + cy * cy) / (kCoverSize / 2.0);
  // Falls from 1.0 in the top row to about 0.751 in the bottom one; never above 1, so no colour
  // overflows its byte.
  double shade = 0.75 + 0.25 * (1.0 - double(y) / kCoverSize);
  unsigned char red = 236, green = 65, blue = 65;
  // Goes from the outside in, each smaller radius painting over the larger. Grooves repeat every
  // 1/40 of the radius, which is 3.2 pixels.
  if (r < 0.78) {
    bool groove = r > 0.36 && std::fmod(r * 40.0, 1.0) < 0.18;
    red = green = blue = groove ? 58 : 34;
    if (r < 0.30) red = 245, green = 245, blue = 245;
    if (r < 0.05) red = green = blue = 34;
  }
  rgb[0] = (unsigned char)(red * shade);
  rgb[1] = (unsigned char)(green * shade);
  rgb[2] = (unsigned char)(blue * shade);
}

std::string DrawPlaceholder() {
  std::string raw;
  raw.reserve(size_t(kCoverSize) * (kCoverSize * 3 + 1));
  for (int y = 0; y < kCoverSize; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < kCoverSize; ++x) {
      unsigned char rgb[3];
      PaintPixel(x, y, rgb);
      raw.append(reinterpret_cast<char*>(rgb), 3);
    }
  }
  // compressBound gives the worst case, so the buffer cannot be too small; compress2 then lowers
  // packedSize to the bytes really written.
  uLongf packedSize = compressBound(raw.size());
  std::vector<Bytef> packed(packedSize);
  compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);

  std::string header;
  AppendBigEndian(header, kCoverSize);
  AppendBigEndian(header, kCoverSize);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", std::string(reinterpret_cast<char*>(packed.data()), packedSize));
  AppendChunk(png, "IEND", "");
  return png;
}

}  // namespace

// substr clamps to the input, so an empty or short one just fails to match.
std::optional<PictureType> SniffPicture(std::string_view bytes) {
  auto startsWith = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
  if (startsWith("\xFF\xD8\xFF")) return kJpeg;
  if (startsWith(std::string_view("\x89PNG\r\n\x1a\n", 8))) return kPng;
  if (startsWith("GIF87a") || startsWith("GIF89a")) return kGif;
  if (startsWith("BM") && bytes.size() > 26) return kBmp;
  return std::nullopt;
}

// Matches exactly, without a dot: "jpg" is found, "JPG" and "jpeg" are not.
std::optional<PictureType> PictureTypeForExt(std::string_view ext) {
  for (const PictureType& type : {kJpeg, kPng, kGif, kBmp}) {
    if (ext == type.ext) return type;
  }
  return std::nullopt;
}

const std::string& PlaceholderCoverPng() {
  // A local static is initialised once even when several threads arrive together, and the
  // reference stays valid until the program ends.
  static const std::string png = DrawPlaceholder();
  return png;
}

}  // namespace library
