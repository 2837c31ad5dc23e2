// Icons from ICO files with PNG and 32-bit BMP pictures; damaged files refused.
#include <gtest/gtest.h>
#include <cairo.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "platform/gdi/icon.h"
#include "platform/win32.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as ICO and BMP files store numbers; bits above the low 16 are dropped.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A PNG of side x side pixels, all of one straight-alpha ARGB colour.
Bytes Png(int side, uint32_t argb) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
  // SOURCE stores colour and alpha as they are instead of blending them with what the surface
  // holds.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  Bytes out;
  // Cairo delivers the PNG in pieces; the callback appends each one to `out`, which it receives as
  // its closure.
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  cairo_surface_destroy(s);
  return out;
}

// A 32-bit DIB of side x side: the top row `top`, the others `rest`; mask all opaque.
Bytes Bmp(int side, uint32_t top, uint32_t rest) {
  Bytes out;
  Put32(out, 40);
  Put32(out, side);
  // An icon's DIB header counts the colour rows and the mask rows together, hence twice the side.
  Put32(out, side * 2);
  Put16(out, 1);
  Put16(out, 32);
  // The six remaining header fields, which complete the 40 bytes announced at the start.
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = side - 1; y >= 0; --y) {  // bottom row first
    for (int x = 0; x < side; ++x) Put32(out, y == 0 ? top : rest);
  }
  // One word holds 32 mask bits, so this layout is right for sides up to 32. A zero bit means
  // opaque.
  for (int y = 0; y < side; ++y) Put32(out, 0);  // AND mask, one 32-bit word per row
  return out;
}

// Builds a 6-byte header, one 16-byte entry per picture, then the pictures in the same order. With
// three pictures the first starts at 6 + 3 * 16 = 54, and each later offset adds the size of the
// one before.
Bytes Ico(const std::vector<Bytes>& images) {
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, images.size());
  uint32_t offset = 6 + 16 * images.size();
  for (const Bytes& image : images) {
    // Width and height are among these zero bytes, so the sides of 16, 32 and 48 that the tests
    // expect can only come from the pictures themselves.
    for (int i = 0; i < 4; ++i) out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, image.size());
    Put32(out, offset);
    offset += image.size();
  }
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

class Icons : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/gdi_ico_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  HICON Load(const Bytes& bytes) {
    std::string path = dir_ + "/icon.ico";
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before LoadImageA opens it. Each call overwrites the same file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Turned into a Windows path, so each load also exercises the translation of backslashes.
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  }

  std::string dir_;
};

TEST_F(Icons, PngAndBmpPicturesAreReadAndTheNearestSizeChosen) {
  HICON icon = Load(Ico({Png(16, 0x80FF0000), Bmp(32, 0xFF00FF00, 0xFF0000FF), Png(48, 0xFF123456)}));
  ASSERT_NE(icon, nullptr) << "backslash path to a good file";
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  struct Case {
    int wanted;
    int side;
  };
  // The smallest picture at least as large as wanted is chosen, otherwise the largest: 20 gives 32
  // although 16 is closer, and 256 gives 48.
  for (Case c : {Case{16, 16}, Case{20, 32}, Case{32, 32}, Case{40, 48}, Case{256, 48}, Case{1, 16}}) {
    ASSERT_TRUE(gdi::IconPixels(icon, c.wanted, argb, width, height));
    EXPECT_EQ(width, c.side) << "wanted " << c.wanted;
    EXPECT_EQ(height, c.side) << "wanted " << c.wanted;
    EXPECT_EQ(argb.size(), size_t(c.side * c.side));
  }
  gdi::IconPixels(icon, 16, argb, width, height);
  EXPECT_EQ(argb[0] >> 24, 0x80u) << "PNG alpha kept";
  EXPECT_NEAR(int((argb[0] >> 16) & 0xFF), 0xFF, 2) << "colour straight, not premultiplied";
  gdi::IconPixels(icon, 32, argb, width, height);
  EXPECT_EQ(argb[0], 0xFF00FF00u) << "top row first";
  // Index 32 * 31 is the first pixel of the bottom row, which has the `rest` colour.
  EXPECT_EQ(argb[32 * 31], 0xFF0000FFu);
  gdi::IconPixels(icon, 48, argb, width, height);
  EXPECT_EQ(argb[100], 0xFF123456u);
  EXPECT_TRUE(DestroyIcon(icon));
  // After DestroyIcon the handle must be refused, both for reading pixels and for a second
  // destroy.
  EXPECT_FALSE(gdi::IconPixels(icon, 16, argb, width, height));
  EXPECT_FALSE(DestroyIcon(icon));
}

TEST_F(Icons, AlphaFreeBmpUsesItsMask) {
  // Alpha is 0 in each pixel, which would make the whole picture invisible if taken literally. The
  // mask decides instead: pixels it leaves at 0 come back with alpha FF, the one it marks with
  // alpha 0.
  Bytes bmp = Bmp(32, 0x00FFFFFF, 0x00000000);
  bmp[bmp.size() - 4] = 0x80;  // AND mask of the top row (stored last): first pixel transparent
  HICON icon = Load(Ico({bmp}));
  ASSERT_NE(icon, nullptr);
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  ASSERT_TRUE(gdi::IconPixels(icon, 32, argb, width, height));
  EXPECT_EQ(argb[0] >> 24, 0u);
  EXPECT_EQ(argb[1], 0xFFFFFFFFu);
  EXPECT_EQ(argb[32], 0xFF000000u);
  DestroyIcon(icon);
}

TEST_F(Icons, ProgramIconOfTheRepositoryLoads) {
  // The path is relative, so the test has to run from the directory that holds res.
  HICON icon = static_cast<HICON>(
      LoadImageA(nullptr, ".\\res\\ico\\sonabri_logoS.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  EXPECT_TRUE(gdi::IconPixels(icon, 32, argb, width, height));
  EXPECT_GT(width, 0);
  DestroyIcon(icon);
}

TEST_F(Icons, DamagedFilesGiveNoIconAndNoCrash) {
  Bytes good = Ico({Png(16, 0xFFFF0000), Bmp(16, 0xFF00FF00, 0xFF0000FF)});
  // 6 + 2 * 16 is the header with both entries; a file cut anywhere inside them must give no icon.
  for (size_t length = 0; length < 6 + 2 * 16; ++length) {
    EXPECT_EQ(Load(Bytes(good.begin(), good.begin() + length)), nullptr) << length;
  }
  // Past the directory a cut may leave the first picture whole, so an icon is allowed but not
  // required. Steps of 7 sample the cuts to keep the number of loads down.
  for (size_t length = 0; length < good.size(); length += 7) {
    if (HICON icon = Load(Bytes(good.begin(), good.begin() + length))) {
      std::vector<uint32_t> argb;
      int width = 0, height = 0;
      EXPECT_TRUE(gdi::IconPixels(icon, 16, argb, width, height));
      EXPECT_EQ(argb.size(), size_t(width) * height) << "whatever survives is whole";
      DestroyIcon(icon);
    }
  }
  Bytes huge = Ico({Png(16, 0xFFFF0000)});
  // The PNG starts at 6 + 16, and its width follows 16 bytes later, after the signature and the
  // chunk's length and type. PNG numbers are big-endian, so this is the highest byte.
  huge[6 + 16 + 16] = 0x7F;  // the PNG's width: 2 billion pixels
  EXPECT_EQ(Load(huge), nullptr);
  Bytes offset = good;
  // An entry's offset field is at byte 12 and little-endian, so + 3 is its highest byte. Both
  // entries are changed, as one good picture could be enough for an icon.
  offset[6 + 12 + 3] = 0x7F;  // first entry's offset far beyond the file
  offset[6 + 16 + 12 + 3] = 0x7F;
  EXPECT_EQ(Load(offset), nullptr);
  EXPECT_EQ(Load(Bytes(100, 0)), nullptr) << "zeros";
  EXPECT_EQ(LoadImageA(nullptr, (dir_ + "/missing.ico").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace
