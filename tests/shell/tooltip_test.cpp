/*
 * Checks the tooltip's size, position, lifetime and painting on the started program. Tests show
 * text at a screen point, or at the cursor, pump messages and inspect the one window registered
 * under `TooltipId`. Showing resizes and moves that window, while hiding leaves its rectangle and
 * `TooltipText` as they were. Waiting is done by advancing simulated time.
 */
#include <algorithm>
#include <string>
#include "shell_fixture.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"

namespace shell_test {
namespace {

struct TooltipCase {
  int dpi;
  const char16_t* text;
  int width, height;
};

class TooltipSize : public Started, public ::testing::WithParamInterface<TooltipCase> {
 protected:
  void SetUp() override { StartAt(GetParam().dpi); }
};

TEST_P(TooltipSize, WidthCountsCharacterClasses) {
  const TooltipCase& c = GetParam();
  TooltipShow(c.text, 500, 300);
  platform_testing::PumpMessages();
  SIZE size = SizeOf(LookupWindow(TooltipId));
  EXPECT_EQ(size.cx, c.width);
  EXPECT_EQ(size.cy, c.height);
}

// At 96 DPI a digit or lowercase letter counts 4, a capital 5 and anything else 12, plus 5 for the
// whole: the mixed text gives 7 * 4 + 2 * 5 + 5 * 12 + 5 = 103. At 120 DPI each part is scaled and
// cut before adding: 5, 6, 15 and 6.
const TooltipCase TooltipCases[] = {
    {96, u"关闭", 29, 18},
    {96, u"最大化", 41, 18},
    {96, u"向下还原", 53, 18},
    {96, u"mini模式(Ctrl+M)", 103, 18},
    {96, u"09:59", 4 * 4 + 12 + 5, 18},
    {96, u"\U0001D11E", 2 * 12 + 5, 18},  // outside the BMP: two "other" code units
    {120, u"关闭", 36, 23},
    {120, u"mini模式(Ctrl+M)", 7 * 5 + 2 * 6 + 5 * 15 + 6, 23},
};
INSTANTIATE_TEST_SUITE_P(Texts, TooltipSize, ::testing::ValuesIn(TooltipCases), [](const auto& info) {
  // The index keeps names unique where several texts share a DPI.
  return "Dpi" + std::to_string(info.param.dpi) + "Text" + std::to_string(info.index);
});

TEST_F(Started, TooltipShowsBelowRightOfTheCursorAndHidesInPlace) {
  HWND tooltip = LookupWindow(TooltipId);
  TooltipShow(u"关闭", 500, 300);
  platform_testing::PumpMessages();
  ASSERT_TRUE(IsWindowVisible(tooltip));
  RECT shown;
  GetWindowRect(tooltip, &shown);
  // The window sits 11 right of and 16 below the given point.
  EXPECT_EQ(shown.left, 511);
  EXPECT_EQ(shown.top, 316);
  EXPECT_EQ(TooltipText, u"关闭");

  TooltipHide();
  platform_testing::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tooltip));
  RECT hidden;
  GetWindowRect(tooltip, &hidden);
  EXPECT_TRUE(EqualRect(&shown, &hidden)) << "hiding keeps size and place";
  EXPECT_EQ(TooltipText, u"关闭");
  TooltipHide();
  EXPECT_FALSE(IsWindowVisible(tooltip)) << "hiding twice is harmless";
}

// As a row's glyph shows it: the window under the pointer is not told when the
// pointer leaves it, yet the tooltip does not stay over what the pointer reaches.
TEST_F(Started, TooltipGoesOnceThePointerIsOverAnotherWindow) {
  HWND tooltip = LookupWindow(TooltipId);
  MoveMouseTo(header, 700, 30);
  ShowTooltipAtCursor(u"喜欢");
  platform_testing::AdvanceTime(3000);
  platform_testing::PumpMessages();
  EXPECT_TRUE(IsWindowVisible(tooltip)) << "resting on the window keeps it";
  MoveMouseTo(main, 600, 300);
  // Makes sure the pointer really reached a different window; otherwise the tooltip would have no
  // reason to go.
  ASSERT_NE(WindowAt(main, 600, 300), header);
  platform_testing::AdvanceTime(200);
  platform_testing::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tooltip));
}

TEST_F(Started, TooltipNearTheScreenEdgeIsNotPulledBack) {
  TooltipShow(u"向下还原", 1915, 1075);
  RECT shown;
  GetWindowRect(LookupWindow(TooltipId), &shown);
  // The usual offset still applies: 1915 + 11 = 1926 and 1075 + 16 = 1091.
  EXPECT_EQ(shown.left, 1926);
  EXPECT_EQ(shown.top, 1091);
}

TEST_F(Started, TooltipPaintsADarkFrameAroundCentredText) {
  using platform_testing::WindowPixel;
  HWND tooltip = LookupWindow(TooltipId);
  TooltipShow(u"向下还原", 500, 300);
  platform_testing::PumpMessages();
  const COLORREF ink = 0x00403E4D;
  EXPECT_EQ(WindowPixel(tooltip, 0, 0), ink);
  // This text makes a window of 53 by 18, so (52, 17) is the last pixel and the inside runs from 1
  // to 51 across and 1 to 16 down.
  EXPECT_EQ(WindowPixel(tooltip, 52, 17), ink);
  EXPECT_EQ(WindowPixel(tooltip, 26, 0), ink);
  EXPECT_EQ(WindowPixel(tooltip, 1, 1), 0x00FFFFFFu);
  // Starting values are crossed over, so if no inside pixel differs from white, left stays above
  // right and the assertion below fails.
  int inkLeft = 53, inkRight = 0;
  for (int y = 1; y < 17; ++y) {
    for (int x = 1; x < 52; ++x) {
      if (WindowPixel(tooltip, x, y) == 0x00FFFFFFu) continue;
      inkLeft = std::min(inkLeft, x);
      inkRight = std::max(inkRight, x);
    }
  }
  ASSERT_LT(inkLeft, inkRight) << "the text is missing";
  // Compares the white margins on both sides; up to 3 pixels of difference leaves room for the
  // glyphs' own spacing.
  EXPECT_NEAR(inkLeft - 1, 51 - inkRight, 3) << "text spans x " << inkLeft << " to " << inkRight;
}

}  // namespace
}  // namespace shell_test
