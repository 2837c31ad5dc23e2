#include <gtest/gtest.h>
#include "base/display_scale.h"
#include "base/named_tools.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace {

class DisplayScaleAt : public ::testing::Test {
 protected:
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
  const Case cases[] = {
      {96, 670, 1022, 33, 296, 1, 3},
      {120, 837, 1277, 41, 370, 1, 3},
      {144, 1005, 1533, 49, 444, 2, 4},
      {192, 1340, 2044, 66, 593, 2, 5},
  };
  for (const Case& c : cases) {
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
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    RegisterClassExA(&wc);
    window = CreateWindowExA(0, "tool_canvas", "canvas", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                             nullptr, nullptr, nullptr);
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
  Rectangle(hdc, 0, 0, 11, 11);
  EXPECT_EQ(platform_testing::WindowPixel(window, 0, 0), 0x004141ECu) << "brush of RGB(236,65,65)";
  EXPECT_EQ(platform_testing::WindowPixel(window, 9, 9), 0x004141ECu);
  // The channels are cut to their low 8 bits, as RGB() does.
  ASSERT_NE(SelectTool(hdc, ToolSolidPen, 1, 256 + 10, 20, 30), 0);
  MoveToEx(hdc, 0, 15, nullptr);
  LineTo(hdc, 20, 15);
  EXPECT_EQ(platform_testing::WindowPixel(window, 5, 15), RGB(10, 20, 30));
}

TEST_F(ToolCanvas, SelectToolDeletesWhatItReplacesAndIgnoresUnknownKinds) {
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
    SelectObject(hdc, old);
    EXPECT_EQ(platform_testing::WindowPixel(window, 10, 5), c.colour) << c.pen;
    EXPECT_EQ(platform_testing::WindowPixel(window, 10, 6), 0x00F2F2F2u) << c.pen << " is one pixel wide";
  }
}

}  // namespace
