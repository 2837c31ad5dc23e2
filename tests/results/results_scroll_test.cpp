// The results page at the smallest window: twelve rows do not fit above the
// player bar, so the page scrolls by the wheel, the keys and its bar, and a
// resize or a new search puts it back.
#include <gtest/gtest.h>

#include <functional>

#include "results_fixture.h"
#include "ui/shell/scroll_bar.h"
#include "ui/shell/window_ids.h"

namespace {

using platform_testing::AdvanceTime;
using test_fixture::ResultsTest;

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Thumb = RGB(210, 210, 210);
constexpr COLORREF WideThumb = RGB(170, 170, 170);
constexpr int FirstRowTop = 152;

class ResultsScrollTest : public ResultsTest {
 protected:
  void TearDown() override { Resize(1022, 670); }

  static RECT PageClient() {
    RECT client;
    GetClientRect(Page(), &client);
    return client;
  }
  static RECT RectOnPage(HWND row) {
    RECT rect, page;
    GetWindowRect(row, &rect);
    GetWindowRect(Page(), &page);
    OffsetRect(&rect, -page.left, -page.top);
    return rect;
  }
  static bool InView(int n) {
    const RECT row = RectOnPage(Row(n));
    return row.top >= 0 && row.bottom <= PageClient().bottom;
  }
  static int RowTop(int n) { return RectOnPage(Row(n)).top; }
  // The smooth scroll runs on the test's clock until `done`.
  static bool ScrollUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) AdvanceTime(SmoothScrollPeriodMs);
    return done();
  }
  static void WheelOverRow(int n, int delta) {
    const POINT p = OnScreen(Row(n), 300, 17);
    platform_testing::Wheel(p.x, p.y, delta);
    platform_testing::PumpMessages();
  }
  static void Key(int key) {
    SendMessageA(LookupWindow(MainWindowId), WM_KEYDOWN, key, 0);
    platform_testing::PumpMessages();
  }
  static void Resize(int width, int height) {
    SetWindowPos(LookupWindow(MainWindowId), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    platform_testing::PumpMessages();
  }
  // A spot of the bar's thumb at the top of the page's right edge.
  static COLORREF BarPixel() { return Pixel(Page(), PageClient().right - 4, 10); }
};

TEST_F(ResultsScrollTest, TheWheelOverARowReachesTheTwelfthAndComesBack) {
  Search(12);
  ASSERT_FALSE(InView(12)) << "the window is not small enough to test scrolling";
  WheelOverRow(5, -WHEEL_DELTA);
  EXPECT_TRUE(ScrollUntil([] { return InView(12); })) << "row 12 at " << RowTop(12);
  EXPECT_EQ(RowTop(2) - RowTop(1), 34) << "the rows moved apart";
  WheelOverRow(5, WHEEL_DELTA);
  EXPECT_TRUE(ScrollUntil([] { return RowTop(1) == FirstRowTop; })) << "row 1 at " << RowTop(1);
}

// Each step's selected row shows whole; Home brings back the page's top.
TEST_F(ResultsScrollTest, TheKeysKeepTheSelectedRowInView) {
  Search(12);
  struct Step {
    int key;
    int row;  // 1-based
  };
  const Step steps[] = {{VK_END, 12}, {VK_HOME, 1}, {VK_NEXT, 11}, {VK_DOWN, 12}, {VK_UP, 11}, {VK_PRIOR, 1}};
  for (const Step& step : steps) {
    Key(step.key);
    EXPECT_TRUE(ScrollUntil([&] { return InView(step.row); })) << "key " << step.key << ", row " << step.row;
    EXPECT_EQ(SearchResults.at(step.row - 1).hovered, 1) << "key " << step.key;
  }
  EXPECT_TRUE(ScrollUntil([] { return RowTop(1) == FirstRowTop; })) << "row 1 at " << RowTop(1);
  for (int n = 1; n < 12; ++n) Key(VK_DOWN);
  EXPECT_TRUE(ScrollUntil([] { return InView(12); })) << "row 12 at " << RowTop(12);
}

TEST_F(ResultsScrollTest, TheBarShowsOnlyWhenTheRowsDoNotFitAndDrags) {
  struct Case {
    int rows;
    COLORREF bar;
  };
  for (const Case& c : {Case{5, White}, Case{12, Thumb}, Case{5, White}}) {
    Search(c.rows);
    ParkMouse();
    EXPECT_EQ(BarPixel(), c.bar) << c.rows << " rows";
  }
  Search(12);
  const int x = PageClient().right - 4;
  MoveMouseTo(Page(), x, 10);
  EXPECT_EQ(BarPixel(), WideThumb) << "the bar does not widen under the pointer";
  const POINT from = OnScreen(Page(), x, 10), to = OnScreen(Page(), x, PageClient().bottom + 40);
  platform_testing::MouseDown(from.x, from.y);
  platform_testing::MouseMove(to.x, to.y);
  platform_testing::MouseUp(to.x, to.y);
  platform_testing::PumpMessages();
  EXPECT_TRUE(InView(12)) << "the thumb dragged to the bottom left row 12 at " << RowTop(12);
  EXPECT_LT(RowTop(1), FirstRowTop);
}

// Taller, the page needs less scroll (the bottom stays in view) and at last none.
TEST_F(ResultsScrollTest, AResizeKeepsTheScrollWithinTheNewHeight) {
  Search(12);
  Key(VK_END);
  ASSERT_TRUE(ScrollUntil([] { return InView(12); }));
  struct Case {
    int height;
    int firstRowTop;
    int rowRight;  // stretched to the page's edge, short of a bar
  };
  // The page ends 28 below row 12 (at 588); 690 high, it shows 563 of that.
  const Case cases[] = {{690, FirstRowTop - 25, 822 - 12}, {900, FirstRowTop, 822}};
  for (const Case& c : cases) {
    Resize(1022, c.height);
    EXPECT_EQ(RowTop(1), c.firstRowTop) << "height " << c.height;
    EXPECT_EQ(RectOnPage(Row(1)).right, c.rowRight) << "height " << c.height;
    EXPECT_TRUE(InView(12)) << "height " << c.height;
  }
  ParkMouse();
  EXPECT_EQ(BarPixel(), White) << "a bar with nothing to scroll";
}

TEST_F(ResultsScrollTest, ANewSearchStartsAtTheTop) {
  Search(12);
  Key(VK_END);
  ASSERT_TRUE(ScrollUntil([] { return InView(12); }));
  Search(12, 2000, "again");
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(RowTop(n), FirstRowTop + 34 * (n - 1)) << "row " << n;
}

}  // namespace
