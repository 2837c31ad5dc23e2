/*
 * Checks the scaling helpers and the GDI drawing tools, by comparing numbers for the former and by
 * reading back painted pixels and counting live GDI objects for the latter. Scaling depends on the
 * process-wide `ScaleFactor`, which a test sets from the display's DPI and the fixture resets.
 * Drawing tests paint into a small window through one device context; the pixel tells which pen or
 * brush was in use, and an unchanged object count tells that whatever was made has been deleted.
 */
#include <gtest/gtest.h>
#include "base/display_scale.h"
#include "base/named_tools.h"
#include "base/scoped_gdi.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace {

class DisplayScaleAt : public ::testing::Test {
 protected:
  // The factor is shared by the whole process; left changed, it would break the test that expects
  // 1.0 before start-up.
  void TearDown() override { ScaleFactor = 1.0; }
};

// Sizes before start-up reads the display come out unscaled.
TEST(DisplayScale, FactorIsOneUntilStartUpSetsIt) {
  EXPECT_EQ(ScaleFactor, 1.0);
  EXPECT_EQ(ScaleInt(28), 28);
}

TEST_F(DisplayScaleAt, RoundingHelpersTruncateTowardZero) {
  struct Case {
    int dpi;
    int scaleInt670, scaleInt1022, real3333, real29666, stroke1, stroke2;
  };
  // At 120 DPI the factor is 1.25: 1022 * 1.25 = 1277.5 gives 1277, and 33.33 * 1.25 = 41.66 gives
  // 41. Strokes do not follow the plain product: 2.0 already gives 3 at factor 1.
  const Case cases[] = {
      {96, 670, 1022, 33, 296, 1, 3},
      {120, 837, 1277, 41, 370, 1, 3},
      {144, 1005, 1533, 49, 444, 2, 4},
      {192, 1340, 2044, 66, 593, 2, 5},
  };
  for (const Case& c : cases) {
    // The DPI must be set before `ReadDisplayScale` runs, and its result stored before any helper
    // is called.
    platform_testing::SetDisplayDpi(c.dpi);
    ScaleFactor = ReadDisplayScale();
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(ScaleInt(670), c.scaleInt670);
    EXPECT_EQ(ScaleInt(1022), c.scaleInt1022);
    EXPECT_EQ(ScaleReal(33.33), c.real3333);
    EXPECT_EQ(ScaleReal(296.66), c.real29666);
    EXPECT_EQ(ScaleStroke(1.0), c.stroke1);
    EXPECT_EQ(ScaleStroke(2.0), c.stroke2);
  }
}

// A painted 20x20 window to draw into and read back.
class ToolCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "tool_canvas";
    // Blue differs from the colours the tests look for, so an unpainted pixel cannot pass for a
    // drawn one.
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    RegisterClassExA(&wc);
    window = CreateWindowExA(0, "tool_canvas", "canvas", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                             nullptr, nullptr, nullptr);
    // Lets the background paint now; erased later, it would cover what the test draws.
    platform_testing::PumpMessages();
    hdc = GetDC(window);
  }
  void TearDown() override { ReleaseDC(window, hdc); }

  HWND window = nullptr;
  HDC hdc = nullptr;
};

TEST_F(ToolCanvas, SelectToolBrushAndNullPenPaintTheColourAsked) {
  ASSERT_NE(SelectTool(hdc, ToolNullPen, 0, 0, 0, 0), 0);
  ASSERT_NE(SelectTool(hdc, ToolSolidBrush, 0, 236, 65, 65), 0);
  // Rectangle leaves out its right and bottom edges, and with a null pen fills one pixel less
  // again, so 11 covers 0 to 9 and (9, 9) is the last filled pixel.
  Rectangle(hdc, 0, 0, 11, 11);
  EXPECT_EQ(platform_testing::WindowPixel(window, 0, 0), 0x004141ECu) << "brush of RGB(236,65,65)";
  EXPECT_EQ(platform_testing::WindowPixel(window, 9, 9), 0x004141ECu);
  // The channels are cut to their low 8 bits, as RGB() does.
  ASSERT_NE(SelectTool(hdc, ToolSolidPen, 1, 256 + 10, 20, 30), 0);
  // The red of 266 keeps only its low byte: 266 - 256 = 10.
  MoveToEx(hdc, 0, 15, nullptr);
  LineTo(hdc, 20, 15);
  EXPECT_EQ(platform_testing::WindowPixel(window, 5, 15), RGB(10, 20, 30));
}

TEST_F(ToolCanvas, SelectToolDeletesWhatItReplacesAndIgnoresUnknownKinds) {
  // These two calls put a made pen and brush in place, so from the count on every call swaps one
  // object for another. The loop ends on a null pen, which counts as one object like a solid pen.
  SelectTool(hdc, ToolSolidPen, 1, 1, 2, 3);
  SelectTool(hdc, ToolSolidBrush, 0, 1, 2, 3);
  int live = platform_testing::LiveGdiObjects();
  for (int i = 0; i < 50; ++i) {
    SelectTool(hdc, ToolSolidPen, 2, i, i, i);
    SelectTool(hdc, ToolSolidBrush, 0, i, i, i);
    SelectTool(hdc, ToolNullPen, 0, 0, 0, 0);
  }
  EXPECT_EQ(platform_testing::LiveGdiObjects(), live) << "each replaced pen or brush is deleted";
  EXPECT_EQ(SelectTool(hdc, 4, 1, 0, 0, 0), 0);
  EXPECT_EQ(SelectTool(hdc, 0, 1, 0, 0, 0), 0);
  EXPECT_EQ(platform_testing::LiveGdiObjects(), live) << "an unknown kind creates and deletes nothing";
}

// LineTo leaves out its end point, so this covers x from 0 to 19, the full canvas width.
void Across(HDC hdc, int y) {
  MoveToEx(hdc, 0, y, nullptr);
  LineTo(hdc, 20, y);
}

// Each scoped helper draws with what it selected, and once its scope ends the
// context draws with its own pen and brush again and nothing it made is left.
TEST_F(ToolCanvas, ScopedHelpersPutBackWhatTheySelectedAndDeleteWhatTheyMade) {
  constexpr COLORREF Own = RGB(10, 20, 30), OwnFill = RGB(0, 200, 0), Made = RGB(200, 0, 0);
  // Declared before the selections, because destruction runs in reverse: the context gets its
  // former tools back before these are deleted.
  ScopedPen ownPen(CreatePen(PS_SOLID, 1, Own));
  ScopedBrush ownBrush(CreateSolidBrush(OwnFill));
  ScopedSelect selectPen(hdc, ownPen);
  ScopedSelect selectBrush(hdc, ownBrush);
  // Counted with the test's own pen and brush alive, so only what a case makes can change it.
  const int live = platform_testing::LiveGdiObjects();
  struct Case {
    const char* what;
    void (*scope)(HDC hdc, int y);
  } cases[] = {
      {"ScopedPen and ScopedSelect",
       [](HDC hdc, int y) {
         ScopedPen pen(CreatePen(PS_SOLID, 1, Made));
         ScopedSelect select(hdc, pen);
         Across(hdc, y);
       }},
      {"ScopedToolRun",
       [](HDC hdc, int y) {
         // `SelectTool` deletes the pen it replaces, so the run first puts in one of its own;
         // otherwise the first call would delete `ownPen`.
         ScopedToolRun run(hdc, CreatePen(PS_NULL, 0, 0));
         // This pen never draws. It is there to be replaced by the next call, and the count shows
         // if it was left alive.
         SelectTool(hdc, ToolSolidPen, 3, 1, 2, 3);
         SelectTool(hdc, ToolSolidPen, 1, 200, 0, 0);
         Across(hdc, y);
       }},
      {"PaintTools",
       [](HDC hdc, int y) {
         PaintTools tools{hdc};
         // The brush plays no part in the line; it makes the fill check afterwards prove that the
         // old brush came back.
         UseBrush(tools, RGB(1, 2, 3));
         UseNullPen(tools);
         UsePen(tools, 1, Made);
         Across(hdc, y);
       }},
      {"ScopedMemoryDc and ScopedBitmap",
       [](HDC hdc, int y) {
         const char red[4] = {0, 0, static_cast<char>(200), 0};  // one pixel, blue green red alpha
         ScopedBitmap bitmap(CreateBitmap(1, 1, 4, 8, red));
         ScopedMemoryDc memory(hdc);
         ScopedSelect select(memory, bitmap);
         // Stretches the single pixel across row y, so the same pixel check works as for a drawn
         // line.
         StretchBlt(hdc, 0, y, 20, 1, memory, 0, 0, 1, 1, SRCCOPY);
       }},
  };
  // Each case uses five rows: its own line at y, the restored pen at y + 1, and a rectangle over y
  // + 2 to y + 4 whose middle row shows the brush between two pen borders. Four cases fill the
  // canvas height of 20 exactly.
  int y = 0;
  for (const Case& c : cases) {
    c.scope(hdc, y);
    EXPECT_EQ(platform_testing::WindowPixel(window, 5, y), Made) << c.what << " did not draw with its own";
    EXPECT_EQ(platform_testing::LiveGdiObjects(), live) << c.what << " left an object behind";
    Across(hdc, y + 1);
    EXPECT_EQ(platform_testing::WindowPixel(window, 5, y + 1), Own) << c.what << " did not put the pen back";
    Rectangle(hdc, 0, y + 2, 20, y + 5);
    EXPECT_EQ(platform_testing::WindowPixel(window, 5, y + 3), OwnFill)
        << c.what << " did not put the brush back";
    y += 5;
  }
}

TEST_F(ToolCanvas, NamedToolsAreCreatedOnceWithTheirColours) {
  int live = platform_testing::LiveGdiObjects();
  CreateNamedTools();
  EXPECT_EQ(platform_testing::LiveGdiObjects(), live + 4);
  ASSERT_EQ(PenTable.size(), 2u);
  ASSERT_EQ(BrushTable.size(), 2u);
  struct Case {
    const char* brush;
    COLORREF colour;
  };
  // The order matters: the second fill leaves the whole canvas at 0x00F2F2F2, the background the
  // pen checks below rely on.
  for (const Case& c : {Case{"white_1", 0x00FFFFFF}, Case{"white_1_hover", 0x00F2F2F2}}) {
    RECT rect = {0, 0, 20, 20};
    FillRect(hdc, &rect, BrushTable[c.brush]);
    EXPECT_EQ(platform_testing::WindowPixel(window, 10, 10), c.colour) << c.brush;
  }
  struct PenCase {
    const char* pen;
    COLORREF colour;
  };
  for (const PenCase& c : {PenCase{"1_black", 0x00000000}, PenCase{"1_gray_153", 0x00999999}}) {
    HGDIOBJ old = SelectObject(hdc, PenTable[c.pen]);
    MoveToEx(hdc, 0, 5, nullptr);
    LineTo(hdc, 20, 5);
    // Puts the earlier pen back so that the table's pen does not stay selected in the context.
    SelectObject(hdc, old);
    EXPECT_EQ(platform_testing::WindowPixel(window, 10, 5), c.colour) << c.pen;
    EXPECT_EQ(platform_testing::WindowPixel(window, 10, 6), 0x00F2F2F2u) << c.pen << " is one pixel wide";
  }
}

}  // namespace
