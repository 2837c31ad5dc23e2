// Enhanced metafiles: written here, read back, played into rectangles; broken files refused.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include "emf_builder.h"
#include "gdi_canvas.h"
#include "platform/gdi/emf.h"
#include "platform/testing/testing.h"

namespace {

using namespace gdi;  // record types
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// In metafile records the top bit of an object index marks a stock object and the low bits hold
// its GetStockObject number. The cast is there because records are written as lists of int32_t.
constexpr int32_t kNullPen = static_cast<int32_t>(0x80000000u | NULL_PEN);

// Each test gets its own temporary directory, which holds the pictures it writes. Play takes a
// picture through the full round: save, load, play, delete. Load writes raw bytes, which may be
// damaged, and returns the handle or null; the caller must delete a handle that is not null, or
// the live object counts drift.
class Metafile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/gdi_emf_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Saves the picture and plays it into `target` of a 100 x 100 white canvas.
  void Play(const EmfBuilder& emf, RECT target, GdiCanvas& canvas) {
    std::string path = dir_ + "/picture.emf";
    emf.Save(path);
    std::string windowsPath = path;
    // Only the copy handed to GDI gets backslashes; the builder saves through the native path. The
    // load below therefore works only if the separators are translated back.
    for (char& c : windowsPath) {
      if (c == '/') c = '\\';
    }
    HENHMETAFILE picture = GetEnhMetaFileA(windowsPath.c_str());
    // A failed ASSERT in this helper leaves Play but not the calling test, which goes on to its
    // pixel checks on an unpainted canvas.
    ASSERT_NE(picture, nullptr) << "backslash paths are accepted";
    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc(), picture, &target));
    EXPECT_TRUE(DeleteEnhMetaFile(picture));
  }

  HENHMETAFILE Load(const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/broken.emf";
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before it is read back. Opening it also truncates, so a short file never
    // keeps the tail of a longer one from an earlier call.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return GetEnhMetaFileA(path.c_str());
  }

  std::string dir_;
};

// A picture whose whole 100 x 100 frame is red. Its first record, the brush, is 24 bytes long: 8
// for type and size, then four 4-byte fields. The malformed-file test patches that record by
// offset.
EmfBuilder RedSquare() {
  EmfBuilder emf(100, 100);
  emf.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, static_cast<int32_t>(kRed), 0});
  emf.Record(EMR_SELECTOBJECT, {1});
  // Without the null pen the default black pen would outline the square, and the edge pixels would
  // not be red.
  emf.Record(EMR_SELECTOBJECT, {kNullPen});
  emf.Record(EMR_RECTANGLE, {0, 0, 100, 100});
  emf.Record(EMR_DELETEOBJECT, {1});
  return emf;
}

TEST_F(Metafile, TheFrameIsMappedOntoTheRectangle) {
  GdiCanvas canvas(100, 100);
  // The 100 x 100 frame shrinks to 50 x 25, a different scale on each axis. Columns 10 to 59 and
  // rows 20 to 44 must turn red, and the pixels just beyond each of the four sides must stay
  // white.
  Play(RedSquare(), RECT{10, 20, 60, 45}, canvas);
  EXPECT_EQ(canvas.Pixel(10, 20), kRed);
  EXPECT_EQ(canvas.Pixel(59, 44), kRed);
  EXPECT_EQ(canvas.Pixel(35, 30), kRed);
  EXPECT_EQ(canvas.Pixel(9, 30), kWhite);
  EXPECT_EQ(canvas.Pixel(60, 30), kWhite);
  EXPECT_EQ(canvas.Pixel(35, 19), kWhite);
  EXPECT_EQ(canvas.Pixel(35, 45), kWhite);
}

TEST_F(Metafile, PathsAreFilledAndStroked) {
  EmfBuilder emf(100, 100);
  emf.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, static_cast<int32_t>(kRed), 0});
  emf.Record(EMR_SELECTOBJECT, {1});
  emf.Record(EMR_CREATEPEN, {2, PS_SOLID, 0, 0, static_cast<int32_t>(kBlack)});
  emf.Record(EMR_SELECTOBJECT, {2});
  // Between BEGINPATH and ENDPATH the line records only collect an outline. Nothing is painted
  // until the STROKEANDFILLPATH record, which uses the brush and pen selected at that time.
  emf.Record(EMR_BEGINPATH, {});
  emf.Record(EMR_MOVETOEX, {10, 10});
  emf.Points16(EMR_POLYLINETO16, {{90, 10}, {10, 90}});
  // Adds the third side, from (10, 90) back to (10, 10). A fill would close the figure by itself
  // but a stroke would not, so the check at (10, 50) depends on this record.
  emf.Record(EMR_CLOSEFIGURE, {});
  emf.Record(EMR_ENDPATH, {});
  emf.Record(EMR_STROKEANDFILLPATH, {0, 0, 0, 0});
  GdiCanvas canvas(100, 100);
  Play(emf, RECT{0, 0, 100, 100}, canvas);
  // The long side runs along x + y = 100. This point sums to 60 and lies inside; (70, 70) sums to
  // 140 and lies outside.
  EXPECT_EQ(canvas.Pixel(30, 30), kRed) << "inside the triangle";
  EXPECT_EQ(canvas.Pixel(70, 70), kWhite) << "beyond its long side";
  EXPECT_EQ(canvas.Pixel(50, 10), kBlack) << "its top edge is stroked";
  EXPECT_EQ(canvas.Pixel(10, 50), kBlack) << "and its left edge";
}

TEST_F(Metafile, WindowAndViewportMapLogicalUnits) {
  // Logical 0..10 mapped onto the whole 100-pixel picture, origin moved by 5.
  EmfBuilder emf(100, 100);
  emf.Record(EMR_SETMAPMODE, {8});  // anisotropic
  emf.Record(EMR_SETWINDOWEXTEX, {10, 10});
  emf.Record(EMR_SETVIEWPORTEXTEX, {100, 100});
  // A logical x now lands at (x - 5) * 100 / 10, so 5 maps to 0 and 15 maps to 100. The ellipse
  // from 5 to 15 below therefore touches all four sides of the picture.
  emf.Record(EMR_SETWINDOWORGEX, {5, 5});
  emf.Record(EMR_SELECTOBJECT, {static_cast<int32_t>(0x80000000u | BLACK_BRUSH)});
  emf.Record(EMR_SELECTOBJECT, {kNullPen});
  emf.Record(EMR_SAVEDC, {});
  emf.Record(EMR_SELECTOBJECT, {static_cast<int32_t>(0x80000000u | NULL_BRUSH)});
  // -1 goes back to the most recent save, which had the black brush. If the restore did nothing,
  // the null brush and null pen would leave the ellipse invisible.
  emf.Record(EMR_RESTOREDC, {-1});
  emf.Record(EMR_ELLIPSE, {5, 5, 15, 15});
  GdiCanvas canvas(100, 100);
  Play(emf, RECT{0, 0, 100, 100}, canvas);
  EXPECT_EQ(canvas.Pixel(50, 50), kBlack) << "the disc fills the picture (and the saved brush came back)";
  EXPECT_EQ(canvas.Pixel(50, 2), kBlack);
  // (3, 3) is about 66 pixels from the centre (50, 50), beyond the radius of 50, while (50, 2) is
  // only 48 away.
  EXPECT_EQ(canvas.Pixel(3, 3), kWhite) << "corners stay outside the disc";
  EXPECT_EQ(canvas.Pixel(96, 96), kWhite);
}

TEST_F(Metafile, BeziersAndPolygonsFollowTheFillMode) {
  EmfBuilder emf(100, 100);
  emf.Record(EMR_SELECTOBJECT, {static_cast<int32_t>(0x80000000u | BLACK_BRUSH)});
  emf.Record(EMR_SELECTOBJECT, {kNullPen});
  emf.Record(EMR_SETPOLYFILLMODE, {WINDING});
  // The points are in the order of a star drawn in one stroke, so the outline goes round the
  // centre twice. WINDING fills such an area; ALTERNATE would leave it hollow.
  emf.Points16(EMR_POLYGON16, {{50, 0}, {79, 95}, {2, 36}, {98, 36}, {21, 95}});
  emf.Record(EMR_BEGINPATH, {});
  emf.Record(EMR_MOVETOEX, {0, 100});
  // The curve starts at the current position (0, 100) and ends at (20, 100). At its middle it
  // reaches y = (100 + 3 * 90 + 3 * 90 + 100) / 8 = 92.5, so it never climbs to its control points
  // at 90. That is why (2, 91) stays white.
  emf.Points16(EMR_POLYBEZIERTO16, {{0, 90}, {20, 90}, {20, 100}});
  emf.Record(EMR_ENDPATH, {});
  emf.Record(EMR_FILLPATH, {0, 0, 0, 0});
  GdiCanvas canvas(100, 100);
  Play(emf, RECT{0, 0, 100, 100}, canvas);
  EXPECT_EQ(canvas.Pixel(50, 55), kBlack) << "a winding star fills its centre";
  EXPECT_EQ(canvas.Pixel(50, 5), kBlack);
  EXPECT_EQ(canvas.Pixel(10, 98), kBlack) << "inside the bezier bump";
  EXPECT_EQ(canvas.Pixel(2, 91), kWhite) << "outside its curve";
}

TEST_F(Metafile, LoadedPicturesAreCounted) {
  // The count covers the whole process, so the test compares against a starting value and not
  // against zero.
  int start = platform_testing::LiveGdiObjects();
  std::string path = dir_ + "/count.emf";
  RedSquare().Save(path);
  HENHMETAFILE picture = GetEnhMetaFileA(path.c_str());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start + 1);
  EXPECT_TRUE(DeleteEnhMetaFile(picture));
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start);
  EXPECT_EQ(GetEnhMetaFileA((dir_ + "/missing.emf").c_str()), nullptr);
}

TEST_F(Metafile, MalformedFilesAreRefused) {
  std::vector<uint8_t> good = RedSquare().Bytes();
  // Proves that the undamaged bytes load. Without this, the refusals below could come from a fault
  // shared by all the variants.
  HENHMETAFILE whole = Load(good);
  ASSERT_NE(whole, nullptr);
  DeleteEnhMetaFile(whole);
  // Steps by 4 because records are made of 4-byte units. The lengths run from an empty file up to
  // 4 bytes short of the whole one, so each cut loses at least the end of the last record.
  for (size_t length = 0; length < good.size(); length += 4) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + length);
    EXPECT_EQ(Load(cut), nullptr) << "truncated to " << length << " bytes";
  }
  // Loads a fresh copy of the good file with one 32-bit field replaced, so changes never add up.
  // The value is stored low byte first: 0x12345678 becomes 78 56 34 12.
  auto broken = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return Load(bytes);
  };
  // The enhanced metafile header is 88 bytes here, and the first record follows it. A record
  // starts with its type, so its size is at + 4.
  constexpr size_t kFirstRecord = 88;
  EXPECT_EQ(broken(40, 0x12345678), nullptr) << "signature";
  EXPECT_EQ(broken(4, 8), nullptr) << "header size below its fields";
  // Added to offset 88 in 32 bits, this size wraps round to 72 and would look as if it were inside
  // the file. The bounds check has to hold against that.
  EXPECT_EQ(broken(kFirstRecord + 4, 0xFFFFFFF0), nullptr) << "record size past the end";
  // A reader that steps by the record size would stay on this record for ever.
  EXPECT_EQ(broken(kFirstRecord + 4, 0), nullptr) << "record size zero";
  EXPECT_EQ(broken(kFirstRecord + 4, 22), nullptr) << "record size not a multiple of 4";
  // 12 bytes leave room for one field after the 8-byte record head, but a brush record has four.
  EXPECT_EQ(broken(kFirstRecord + 4, 12), nullptr) << "record shorter than its fields";
  EXPECT_EQ(broken(48, 0x7FFFFFFF), nullptr) << "header claims more bytes than the file";
  EmfBuilder poly(100, 100);
  poly.Points16(EMR_POLYLINE16, {{0, 0}, {5, 5}});
  std::vector<uint8_t> bytes = poly.Bytes();
  // The count follows the 8-byte record head and the 16-byte bounds. Changing its low byte from 2
  // to 255 claims 1020 bytes of points where the record holds 8.
  bytes[kFirstRecord + 24] = 0xFF;  // point count beyond the record
  EXPECT_EQ(Load(bytes), nullptr) << "point count beyond the record";
  EXPECT_EQ(Load(std::vector<uint8_t>(300, 0xAB)), nullptr) << "noise";
}

TEST_F(Metafile, BadRecordContentIsHarmless) {
  EmfBuilder emf(100, 100, 2);
  emf.Record(EMR_CREATEBRUSHINDIRECT, {7, 0, static_cast<int32_t>(kRed), 0});
  emf.Record(EMR_SELECTOBJECT, {7});
  emf.Record(EMR_SELECTOBJECT, {0});
  emf.Record(EMR_DELETEOBJECT, {-5});
  emf.Record(EMR_SELECTOBJECT, {static_cast<int32_t>(0x80000000u | 999)});
  // A negative number counts back from the latest save and a positive one names a save level.
  // Nothing was saved, so neither this nor the next record has a state to return to.
  emf.Record(EMR_RESTOREDC, {-3});
  emf.Record(EMR_RESTOREDC, {9});
  emf.Record(EMR_FILLPATH, {0, 0, 0, 0});
  emf.Record(EMR_RECTANGLE, {0, 0, 100, 100});
  emf.Record(0x1234, {1, 2, 3});  // unknown records are skipped
  // The green background tells three outcomes apart: green means no rectangle was drawn, red that
  // the brush with index 7 was used, white that the default brush stayed selected.
  GdiCanvas canvas(100, 100, RGB(0, 255, 0));
  Play(emf, RECT{0, 0, 100, 100}, canvas);
  EXPECT_EQ(canvas.Pixel(50, 50), kWhite) << "drawn with the default white brush";

  EmfBuilder flat(100, 100);
  flat.Record(EMR_SETMAPMODE, {8});
  // A zero extent maps every logical point onto one spot, a scale that cannot be inverted. The
  // same canvas is used afterwards to show that this state does not stick to the DC.
  flat.Record(EMR_SETVIEWPORTEXTEX, {0, 0});
  flat.Record(EMR_RECTANGLE, {0, 0, 10, 10});
  flat.Record(EMR_LINETO, {10, 10});
  Play(flat, RECT{0, 0, 100, 100}, canvas);
  RECT corner{0, 0, 5, 5};
  FillRect(canvas.dc(), &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(canvas.Pixel(2, 2), kBlack) << "the DC still draws after a flattened picture";
}

TEST_F(Metafile, DamagedBytesNeverCrashTheReaderOrPlayer) {
  EmfBuilder emf(100, 100);
  emf.Record(EMR_CREATEPEN, {1, PS_SOLID, 3, 0, static_cast<int32_t>(kRed)});
  emf.Record(EMR_SELECTOBJECT, {1});
  emf.Points16(EMR_POLYBEZIER16, {{0, 0}, {30, 90}, {60, 10}, {99, 99}});
  emf.Record(EMR_ROUNDRECT, {10, 10, 90, 90, 20, 20});
  emf.Record(EMR_BEGINPATH, {});
  emf.Points16(EMR_POLYGON16, {{5, 5}, {50, 95}, {95, 5}});
  emf.Record(EMR_ENDPATH, {});
  emf.Record(EMR_STROKEPATH, {0, 0, 0, 0});
  std::vector<uint8_t> good = emf.Bytes();
  // Taken before the canvas exists, so the canvas's own two objects show up in the final count.
  int start = platform_testing::LiveGdiObjects();
  GdiCanvas canvas(60, 60);
  RECT target{0, 0, 60, 60};
  int played = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    // Clearing a byte, setting all its bits and setting only its top bit push sizes, counts and
    // coordinates to zero, to large values and to a changed sign.
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x80}}) {
      std::vector<uint8_t> bytes = good;
      bytes[i] = value;
      // Both outcomes are allowed: the reader may refuse the damaged file, or accept it, and then
      // the player has to cope with its content.
      if (HENHMETAFILE picture = Load(bytes)) {
        played += PlayEnhMetaFile(canvas.dc(), picture, &target);
        DeleteEnhMetaFile(picture);
      }
    }
  }
  // Guards the test itself: if the reader refused every variant, the player would never have run.
  EXPECT_GT(played, 0) << "damage to drawing values still plays";
  RECT all{0, 0, 60, 60};
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(canvas.Count(kBlack), 60 * 60) << "the DC still draws";
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start + 2) << "only the canvas's DC and bitmap";
}

}  // namespace
