// Draws the program icon, a white note on a red disc, and writes it as an ICO
// file with 16, 32 and 48 pixel entries (32-bit BGRA with an AND mask each),
// and for the desktop's icon theme as PNG files and the same shapes as SVG.
//   tools/make-icon [res/ico/sonabri_logoS.ico [dist/icons/hicolor]]
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Colour channels run from 0 to 255 and alpha from 0 to 1. Render also uses the type as a running
// sum, where a counts the samples that fell inside the disc.
struct Rgba {
  double r, g, b, a;
};

constexpr Rgba Red = {236, 65, 65, 1};
constexpr Rgba White = {255, 255, 255, 1};
// Eight per axis makes 64 samples a pixel, so coverage can take 65 steps from clear to solid.
constexpr int Samples = 8;  // per axis, for smooth edges at every size

// Projects the point onto the segment's line and clamps t to 0..1, so past either end the distance
// is taken to that end. Comparing it with a half width therefore gives a stroke with round caps,
// the same as the SVG's round linecap. The two ends must differ, because the squared length is the
// divisor.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The shapes in the unit square, shared by the pixels and the SVG.
constexpr double DiscRadius = 0.48;
// Y grows downward, as in the SVG and in Render's rows. HeadTilt is in radians; WriteSvg turns it
// into degrees, so 0.35 becomes about 20.05.
constexpr double HeadX = 0.41, HeadY = 0.69, HeadRx = 0.135, HeadRy = 0.095, HeadTilt = 0.35;
constexpr double StemLeft = 0.485, StemRight = 0.55, StemTop = 0.22, StemBottom = 0.68;
struct Stroke {
  double ax, ay, bx, by, halfWidth;
};
// The second stroke starts where the first ends, at (0.69, 0.38), so their round caps close the
// bend.
constexpr Stroke Flag[] = {{0.52, 0.24, 0.69, 0.38, 0.045}, {0.69, 0.38, 0.67, 0.52, 0.04}};

bool InDisc(double x, double y) { return std::hypot(x - 0.5, y - 0.5) <= DiscRadius; }

// An eighth note: tilted head, stem, and a flag of two strokes.
bool InNote(double x, double y) {
  // Turning the point back by the tilt, about the head's centre, puts it on the head's own axes,
  // where the plain ellipse equation holds.
  double angle = -HeadTilt, hx = x - HeadX, hy = y - HeadY;
  double u = hx * std::cos(angle) - hy * std::sin(angle);
  double v = hx * std::sin(angle) + hy * std::cos(angle);
  if ((u * u) / (HeadRx * HeadRx) + (v * v) / (HeadRy * HeadRy) <= 1) return true;
  if (x >= StemLeft && x <= StemRight && y >= StemTop && y <= StemBottom) return true;
  for (const Stroke& s : Flag)
    if (SegmentDistance(x, y, s.ax, s.ay, s.bx, s.by) <= s.halfWidth) return true;
  return false;
}

// BGRA rows, top row first.
std::vector<uint8_t> Render(int size) {
  // Starts as zeros, so a pixel that no sample reaches stays fully transparent.
  std::vector<uint8_t> pixels(size * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgba sum = {0, 0, 0, 0};
      for (int sy = 0; sy < Samples; ++sy) {
        for (int sx = 0; sx < Samples; ++sx) {
          // Samples sit at the centres of an 8 by 8 grid within the pixel: for size 16 the first
          // lies at 0.0625 / 16, about 0.0039 of the square.
          double x = (px + (sx + 0.5) / Samples) / size, y = (py + (sy + 0.5) / Samples) / size;
          if (!InDisc(x, y)) continue;
          // Samples outside the disc were skipped above, so they lower the alpha without darkening
          // the colour, and the note can't show beyond the disc's rim.
          const Rgba& c = InNote(x, y) ? White : Red;
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + 1};
        }
      }
      uint8_t* out = &pixels[(py * size + px) * 4];
      // Also keeps the averages below from dividing by zero.
      if (sum.a == 0) continue;
      // Straight (not premultiplied) alpha, as ICO files keep it.
      out[0] = static_cast<uint8_t>(std::lround(sum.b / sum.a));
      out[1] = static_cast<uint8_t>(std::lround(sum.g / sum.a));
      out[2] = static_cast<uint8_t>(std::lround(sum.r / sum.a));
      // Coverage becomes the alpha: with 32 of 64 samples inside, all red, the colour stays 236,
      // 65, 65 and 127.5 rounds to 128.
      out[3] = static_cast<uint8_t>(std::lround(255 * sum.a / (Samples * Samples)));
    }
  }
  return pixels;
}

// Low byte first, as ICO and bitmap headers need on any machine; bits above the sixteenth are
// dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
// Two little-endian halves, low half first: 40 is written as 28 00 00 00 in hex.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// BITMAPINFOHEADER (height doubled for the mask), bottom-up BGRA, then the AND mask.
std::vector<uint8_t> IconImage(int size) {
  std::vector<uint8_t> pixels = Render(size), out;
  // One bit a pixel, each row padded to a multiple of 4 bytes: 4 bytes for widths 16 and 32, 8 for
  // 48.
  int maskStride = ((size + 31) / 32) * 4;
  Put32(out, 40);
  Put32(out, size);
  Put32(out, size * 2);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);
  // Bytes after the header, for both pictures: size 16 gives 1024 for the colours and 64 for the
  // mask, 1088 in all.
  Put32(out, size * size * 4 + maskStride * size);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    out.insert(out.end(), pixels.begin() + y * size * 4, pixels.begin() + (y + 1) * size * 4);
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    // A set bit marks a fully transparent pixel, with the leftmost pixel in the high bit: x = 10
    // sets 0x20 in the second byte. Partly covered edge pixels stay unset and rely on their alpha.
    for (int x = 0; x < size; ++x)
      if (pixels[(y * size + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

constexpr char AppId[] = "org.sonabri.Sonabri";

bool WritePng(const std::filesystem::path& path, int size) {
  std::vector<uint8_t> pixels = Render(size);
  // Render gives BGRA but the PNG writer takes RGBA, so blue and red change places in each pixel.
  for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  std::filesystem::create_directories(path.parent_path());
  return stbi_write_png(path.c_str(), size, size, 4, pixels.data(), size * 4) != 0;
}

bool WriteSvg(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path);
  constexpr double Pi = 3.14159265358979;
  // The viewBox is the unit square, so the shape constants go in unchanged. The group's stroke is
  // meant for the flag's lines; the head and stem turn it off, or it would fatten them.
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 1 1\">\n"
      << "  <circle cx=\"0.5\" cy=\"0.5\" r=\"" << DiscRadius << "\" fill=\"#EC4141\"/>\n"
      << "  <g fill=\"#FFFFFF\" stroke=\"#FFFFFF\" stroke-linecap=\"round\">\n"
      << "    <ellipse cx=\"" << HeadX << "\" cy=\"" << HeadY << "\" rx=\"" << HeadRx << "\" ry=\"" << HeadRy
      << "\" stroke=\"none\" transform=\"rotate(" << HeadTilt * 180 / Pi << " " << HeadX << " " << HeadY
      << ")\"/>\n"
      << "    <rect x=\"" << StemLeft << "\" y=\"" << StemTop << "\" width=\"" << StemRight - StemLeft
      << "\" height=\"" << StemBottom - StemTop << "\" stroke=\"none\"/>\n";
  // SVG wants the full width of a line, while Stroke holds the half that SegmentDistance is
  // compared with.
  for (const Stroke& s : Flag)
    out << "    <line x1=\"" << s.ax << "\" y1=\"" << s.ay << "\" x2=\"" << s.bx << "\" y2=\"" << s.by
        << "\" stroke-width=\"" << 2 * s.halfWidth << "\"/>\n";
  out << "  </g>\n</svg>\n";
  return static_cast<bool>(out);
}

// hicolor/<size>x<size>/apps/<id>.png and hicolor/scalable/apps/<id>.svg
bool WriteThemeIcons(const std::filesystem::path& theme) {
  // Each size is rendered afresh from the shapes, not scaled from another. The first failure ends
  // the run, leaving the icons already written in place.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    std::string folder = std::to_string(size) + "x" + std::to_string(size);
    if (!WritePng(theme / folder / "apps" / (std::string(AppId) + ".png"), size)) return false;
  }
  return WriteSvg(theme / "scalable" / "apps" / (std::string(AppId) + ".svg"));
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "res/ico/sonabri_logoS.ico";
  const char* theme = argc > 2 ? argv[2] : "dist/icons/hicolor";
  const int sizes[] = {16, 32, 48};
  std::vector<std::vector<uint8_t>> images;
  for (int size : sizes) images.push_back(IconImage(size));
  std::vector<uint8_t> file;
  // The ICO header: a reserved zero, type 1 for an icon, and the number of entries.
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, std::size(sizes));
  // Pictures follow the 6 byte header and one 16 byte entry each, so the first starts at 54. It
  // takes 40 + 1088 = 1128 bytes, which puts the second at 1182.
  uint32_t offset = 6 + 16 * std::size(sizes);
  for (size_t i = 0; i < std::size(sizes); ++i) {
    // Width and height have one byte each here, enough for sizes below 256.
    file.push_back(sizes[i]);
    file.push_back(sizes[i]);
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, images[i].size());
    Put32(file, offset);
    offset += images[i].size();
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  FILE* out = std::fopen(path, "wb");
  // The order matters: the null test guards the write, and fclose counts too because buffered
  // bytes may fail only when they are flushed.
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
    std::perror(path);
    return 1;
  }
  if (!WriteThemeIcons(theme)) {
    std::fprintf(stderr, "cannot write the icons under %s\n", theme);
    return 1;
  }
  return 0;
}
