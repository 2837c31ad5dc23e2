// The GDI object table, device context state and regions.
#include <gtest/gtest.h>
#include "gdi_canvas.h"
#include "platform/gdi/surface_dc.h"
#include "platform/testing/testing.h"

namespace {

TEST(GdiObjects, EveryCreatedObjectIsCountedUntilDeleted) {
  // Objects made elsewhere in the process may be alive, so this test and the others here measure
  // differences from a starting count.
  int start = platform_testing::LiveGdiObjects();
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  HRGN region = CreateRoundRectRgn(0, 0, 10, 10, 4, 4);
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  // Pens, brushes, regions, bitmaps and memory DCs share one count, and each adds exactly one.
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start + 5);

  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(region));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start);
  // Nothing was created since the pen was deleted, so its handle value cannot have been given to a
  // new object in the meantime.
  EXPECT_FALSE(DeleteObject(pen)) << "a deleted handle stays dead";
}

TEST(GdiObjects, StockObjectsAreNotCountedAndSurviveDeletion) {
  int start = platform_testing::LiveGdiObjects();
  for (int index : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT,
                    DEFAULT_GUI_FONT}) {
    HGDIOBJ stock = GetStockObject(index);
    ASSERT_NE(stock, nullptr) << index;
    EXPECT_EQ(GetStockObject(index), stock) << "the same handle every time";
    // Deleting a stock object reports success but has no effect. Callers can therefore delete
    // whatever SelectObject gave back without checking where it came from.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(index), stock);
  }
  // Starts at black so that the check for white shows the colour was really written.
  COLORREF white = 0;
  EXPECT_TRUE(gdi::BrushColor(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), &white));
  EXPECT_EQ(white, RGB(255, 255, 255));
  // A null brush paints nothing and has no colour to report, so the answer is false.
  EXPECT_FALSE(gdi::BrushColor(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), &white));
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start);
}

TEST(GdiObjects, SelectObjectAnswersThePreviousObjectOfItsKind) {
  int start = platform_testing::LiveGdiObjects();
  {
    // The inner scope destroys the canvas, with its DC and bitmap, before the count at the end is
    // compared.
    GdiCanvas canvas(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(10, 20, 30));
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    HGDIOBJ oldPen = SelectObject(canvas.dc(), pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN)) << "a new DC starts with the black pen";
    HGDIOBJ oldBrush = SelectObject(canvas.dc(), brush);
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH)) << "and the white brush";
    EXPECT_EQ(SelectObject(canvas.dc(), oldPen), pen);
    EXPECT_EQ(SelectObject(canvas.dc(), oldBrush), brush);
    // What SelectTool does: delete what the selection replaced, even a stock object.
    EXPECT_TRUE(DeleteObject(SelectObject(canvas.dc(), pen)));
    // The black pen was passed to DeleteObject just above and can still be selected. This also
    // takes the test's own pen out of the DC before it is deleted.
    EXPECT_EQ(SelectObject(canvas.dc(), GetStockObject(BLACK_PEN)), pen);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  EXPECT_EQ(platform_testing::LiveGdiObjects(), start);
}

TEST(GdiObjects, ABitmapBelongsToOneDcAndCannotBeDeletedThere) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(first);
  HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, nullptr);
  // A memory DC starts with a placeholder bitmap. It has to be kept, because selecting it again is
  // how the test's bitmap is released from the DC.
  HGDIOBJ original = SelectObject(first, bitmap);
  ASSERT_NE(original, nullptr);
  // The refusal is a null result, and the bitmap stays in the first DC, as the later SelectObject
  // on that DC confirms.
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  // Once the original is back, the bitmap belongs to no DC, and the deletion refused a moment ago
  // succeeds.
  EXPECT_EQ(SelectObject(first, original), bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  BITMAP info{};
  // GetObjectA returns the number of bytes it wrote, so 0 means the handle no longer names an
  // object.
  EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), 0);
  DeleteDC(first);
  DeleteDC(second);
}

TEST(GdiObjects, BitmapDescribesItsPixels) {
  const uint32_t bits[] = {0xFF0000FF, 0x0000FF00, 0x00FF0000, 0x00123456};  // BGRA, top row first
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, bits);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(info.bmBitsPixel, 32);
  ASSERT_NE(info.bmBits, nullptr);
  // Rows are bmWidthBytes apart, which is a count of bytes. The step is therefore made on a byte
  // pointer before the cast to pixels.
  auto* second = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(info.bmBits) + info.bmWidthBytes);
  // The mask drops the top byte, which is not part of the colour. Row 1, column 1 is the fourth
  // value of the input, 0x00123456.
  EXPECT_EQ(second[1] & 0xFFFFFF, 0x123456u) << "bottom-right pixel";
  DeleteObject(bitmap);
  EXPECT_EQ(CreateBitmap(2, 2, 1, 8, bits), nullptr) << "only 32-bit bitmaps";
}

TEST(GdiObjects, DeviceCapsAnswerTheDpi) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 20);
  // 144 is 1.5 times the usual 96, so an answer that ignored the argument and fell back to 96
  // would be caught.
  HDC window = gdi::CreateSurfaceDC(surface, POINT{0, 0}, nullptr, 144);
  EXPECT_EQ(GetDeviceCaps(window, LOGPIXELSX), 144);
  EXPECT_EQ(GetDeviceCaps(window, LOGPIXELSY), 144);
  HDC memory = CreateCompatibleDC(window);
  EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSX), 144) << "a memory DC takes its model's DPI";
  DeleteDC(memory);
  // The DC draws on the surface, so it goes first and the surface after it.
  gdi::DestroySurfaceDC(window);
  cairo_surface_destroy(surface);
}

TEST(GdiObjects, SurfaceDcDrawsAtItsOriginInsideItsClip) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
  cairo_rectangle_int_t visible{2, 2, 5, 5};
  cairo_region_t* clip = cairo_region_create_rectangle(&visible);
  HDC hdc = gdi::CreateSurfaceDC(surface, POINT{3, 1}, clip, 96);
  // The caller's region is released before any drawing, so the DC must keep its own hold on the
  // clip.
  cairo_region_destroy(clip);
  // Larger than the surface on all sides, so the red area that results is shaped by the clip
  // alone.
  RECT everything{-10, -10, 20, 20};
  RECT one{0, 1, 1, 2};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(hdc, &everything, red);
  FillRect(hdc, &one, blue);
  gdi::DestroySurfaceDC(hdc);
  // Cairo may hold back drawing; the pixels can be read directly only after a flush.
  cairo_surface_flush(surface);
  // Reads a pixel as cairo stores it, 0xAARRGGBB with alpha masked off. Red is 0xFF0000 here,
  // whereas a COLORREF has red in its low byte.
  auto pixel = [&](int x, int y) {
    auto* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(3, 2), 0x0000FFu) << "logical (0,1) lies at surface (3,2), inside the clip";
  EXPECT_EQ(pixel(3, 1), 0u) << "surface row 1 is outside the clip";
  EXPECT_EQ(pixel(2, 2), 0xFF0000u);
  // The clip starts at 2 and is 5 wide, so it covers 2 to 6. Pixel 6 is the last one painted and 7
  // stays empty.
  EXPECT_EQ(pixel(6, 6), 0xFF0000u);
  EXPECT_EQ(pixel(7, 6), 0u);
  EXPECT_EQ(pixel(1, 5), 0u);
  DeleteObject(red);
  DeleteObject(blue);
  cairo_surface_destroy(surface);
}

TEST(GdiRegions, RoundRectRegionIsExactAndSymmetric) {
  // The corner ellipse is 30 x 26, so each corner takes 15 columns and 13 rows. The left edge is
  // straight from row 13 to row 19, which is why (0, 16) is inside and (0, 0) is not.
  HRGN region = CreateRoundRectRgn(0, 0, 163, 33, 30, 26);
  RECT box{};
  EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 163) << "as wide as asked, like CreateRectRgn";
  EXPECT_EQ(box.bottom, 33);
  EXPECT_FALSE(PtInRegion(region, 0, 0)) << "the corner is cut";
  EXPECT_FALSE(PtInRegion(region, 162, 32));
  EXPECT_TRUE(PtInRegion(region, 0, 16)) << "the left edge at mid-height";
  EXPECT_TRUE(PtInRegion(region, 162, 16));
  EXPECT_TRUE(PtInRegion(region, 81, 0));
  EXPECT_FALSE(PtInRegion(region, 163, 16));
  for (int y = 0; y < 33; ++y) {
    for (int x = 0; x < 163; ++x) {
      // Column x mirrors to 162 - x and row y to 32 - y. ASSERT stops at the first mismatch, where
      // EXPECT could report thousands of the 5379 points.
      ASSERT_EQ(PtInRegion(region, x, y), PtInRegion(region, 162 - x, y)) << x << "," << y;
      ASSERT_EQ(PtInRegion(region, x, y), PtInRegion(region, x, 32 - y)) << x << "," << y;
    }
  }
  DeleteObject(region);
}

TEST(GdiRegions, CombineAndClip) {
  HRGN a = CreateRectRgn(0, 0, 4, 4);
  HRGN b = CreateRectRgn(2, 2, 6, 6);
  // CombineRgn writes into a region that already exists, so an empty one is made first. Every case
  // overwrites it.
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int x;
    int y;
    bool inside;
  };
  // a covers 0 to 3 and b covers 2 to 5 on both axes. So (1, 1) lies only in a, (5, 5) only in b
  // and (3, 3) in both, which is enough to tell the modes apart. RGN_COPY takes a and ignores b.
  const Case cases[] = {
      {RGN_AND, 3, 3, true},  {RGN_AND, 1, 1, false},  {RGN_OR, 1, 1, true},
      {RGN_OR, 5, 5, true},   {RGN_XOR, 3, 3, false},  {RGN_XOR, 5, 5, true},
      {RGN_DIFF, 1, 1, true}, {RGN_DIFF, 3, 3, false}, {RGN_COPY, 3, 3, true},
  };
  for (const Case& c : cases) {
    EXPECT_NE(CombineRgn(result, a, b, c.mode), ERROR_REGION);
    EXPECT_EQ(PtInRegion(result, c.x, c.y), c.inside) << "mode " << c.mode;
  }
  {
    GdiCanvas canvas(6, 6);
    EXPECT_EQ(SelectClipRgn(canvas.dc(), b), SIMPLEREGION);
    RECT all{0, 0, 6, 6};
    FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Pixel(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(2, 2), RGB(0, 0, 0));
    // The clip leaves columns and rows 2 to 5 of the canvas, 4 x 4 = 16 pixels.
    EXPECT_EQ(canvas.Count(RGB(0, 0, 0)), 16);
  }
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(result);
}

}  // namespace
