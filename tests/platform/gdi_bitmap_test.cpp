// Bitmaps and blits between memory DCs.
#include <gtest/gtest.h>
#include <set>
#include "gdi_canvas.h"
#include "platform/testing/testing.h"

namespace {

// Blits from small source bitmaps with known pixels into a GdiCanvas and reads the result back
// pixel by pixel. Source owns the DC and bitmap blitted from, and GdiCanvas supplies a white
// target, so pixels that are still white show where a blit did not reach. The tests cover
// stretching in two modes, copying part of a source, and blitting what was drawn into a memory DC.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory DC holding a bitmap made from BGRA pixels, top row first.
struct Source {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  Source(int width, int height, const uint32_t* bits) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(width, height, 1, 32, bits);
    previous = SelectObject(dc, bitmap);
  }
  // The earlier bitmap goes back first, because GDI does not delete a bitmap properly while it is
  // selected into a DC.
  ~Source() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST(GdiBitmaps, OneRedPixelStretchedFillsTheTarget) {
  const uint32_t red = 0x00FF0000;  // BGRA in memory: red, alpha ignored
  for (int mode : {HALFTONE, COLORONCOLOR}) {
    Source source(1, 1, &red);
    GdiCanvas canvas(50, 40);
    SetStretchBltMode(canvas.dc(), mode);
    ASSERT_TRUE(StretchBlt(canvas.dc(), 5, 5, 40, 30, source.dc, 0, 0, 1, 1, SRCCOPY));
    // The exact count of 1200 shows that neither mode blends the edges with the white around them.
    // The two pixels checked next lie just outside the target, which spans x 5 to 44 and y 5 to
    // 34.
    EXPECT_EQ(canvas.Count(kRed), 40 * 30) << "mode " << mode;
    EXPECT_EQ(canvas.Pixel(4, 5), kWhite);
    EXPECT_EQ(canvas.Pixel(45, 34), kWhite);
  }
}

TEST(GdiBitmaps, HalftoneSmoothsOtherModesKeepTheSourceColours) {
  const uint32_t pair[] = {0x00FF0000, 0x000000FF};  // red, blue
  auto colours = [&](int mode) {
    Source source(2, 1, pair);
    GdiCanvas canvas(40, 4);
    SetStretchBltMode(canvas.dc(), mode);
    StretchBlt(canvas.dc(), 0, 0, 40, 4, source.dc, 0, 0, 2, 1, SRCCOPY);
    std::set<COLORREF> seen;
    // One row is enough, as the source is a single row high and colours change only along x. Both
    // modes must keep pure red and pure blue at the two ends.
    for (int x = 0; x < 40; ++x) seen.insert(canvas.Pixel(x, 2));
    EXPECT_EQ(canvas.Pixel(0, 2), kRed);
    EXPECT_EQ(canvas.Pixel(39, 2), kBlue);
    return seen.size();
  };
  EXPECT_EQ(colours(COLORONCOLOR), 2u) << "nearest neighbour";
  EXPECT_GT(colours(HALFTONE), 5u) << "blended steps between red and blue";
}

TEST(GdiBitmaps, BitBltCopiesTheSourceRectangle) {
  uint32_t bits[4 * 3];
  // Index 5 is 1 * 4 + 1, row 1 and column 1 of a source four pixels wide.
  for (int i = 0; i < 12; ++i) bits[i] = i == 5 ? 0x000000FF : 0x00FF0000;  // (1,1) blue
  Source source(4, 3, bits);
  GdiCanvas canvas(10, 10);
  // The copy starts at the blue pixel, so blue must land on (6,7) and red on the three others; an
  // offset taken wrongly would move it.
  ASSERT_TRUE(BitBlt(canvas.dc(), 6, 7, 2, 2, source.dc, 1, 1, SRCCOPY));
  EXPECT_EQ(canvas.Pixel(6, 7), kBlue);
  EXPECT_EQ(canvas.Pixel(7, 7), kRed);
  EXPECT_EQ(canvas.Pixel(7, 8), kRed);
  EXPECT_EQ(canvas.Pixel(8, 7), kWhite);
  EXPECT_EQ(canvas.Pixel(5, 7), kWhite);
  EXPECT_EQ(canvas.Count(kWhite), 100 - 4);
  EXPECT_FALSE(BitBlt(canvas.dc(), 0, 0, 2, 2, source.dc, 0, 0, 0x00FF0062)) << "only SRCCOPY";
}

TEST(GdiBitmaps, DrawingIntoAMemoryDcIsSeenByTheBlit) {
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 8, 8);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  RECT all{0, 0, 8, 8};
  HBRUSH blue = CreateSolidBrush(kBlue);
  FillRect(memory, &all, blue);
  GdiCanvas canvas(8, 8);
  BitBlt(canvas.dc(), 0, 0, 8, 8, memory, 0, 0, SRCCOPY);
  EXPECT_EQ(canvas.Count(kBlue), 64);
  // Deselect, then delete the bitmap, then the DC, the same order as in ~Source.
  SelectObject(memory, previous);
  DeleteObject(blue);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

}  // namespace
