/*
 * Checks how the main window places, hit-tests and paints its child windows when it is resized,
 * dragged, maximised or repainted. The tests build on the `Started` fixture, which starts the
 * program at 96 DPI and keeps the handles of the main window, header and button group. Layout
 * tests fill the gaps in `WindowTable` with plain windows, resize, pump messages and then read the
 * live windows back. Rectangles are compared in the parent's client coordinates, while mouse input
 * and hit tests take screen coordinates, so points are converted first.
 */
#include "base/named_tools.h"
#include "service/search.h"
#include "shell_fixture.h"
#include "app/main_window.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"
#include <vector>

namespace shell_test {
namespace {

// Stand-ins for the windows other parts build, registered only where their
// owners have not registered one yet, so the layout is tested on its own.
void RegisterStandIns(HWND main) {
  // Run this before resizing, as the layout can only move windows that are registered by then. The
  // 10 by 10 size at the origin matches no expected placement, so a window the layout missed shows
  // up as a failure.
  for (int id : {LeftMenuId, NowPlayingId, PlaySettingsId, ControlStripId, VolumePanelId, ResultsPageId}) {
    if (LookupWindow(id)) continue;
    WindowTable[id] = CreateWindowExA(0, "STATIC", "stand-in", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, main,
                                      nullptr, nullptr, nullptr);
  }
}

void ResizeMain(HWND main, int width, int height) {
  SetWindowPos(main, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  platform_testing::PumpMessages();
}

struct Placement {
  int id;
  RECT rect;
};

TEST_F(Started, LayoutFollowsTheWindowSize) {
  RegisterStandIns(main);
  ResizeMain(main, 1300, 800);
  // The bottom bar takes 67 pixels, so menu and page end at 800 - 67 = 733, and the page begins at
  // the menu's right edge, 200. The strip is 420 wide and centred: (1300 - 420) / 2 = 440.
  const Placement expected[] = {
      {HeaderId, {0, 0, 1300, 60}},
      {LeftMenuId, {0, 60, 200, 733}},
      {ControlStripId, {440, 743, 860, 790}},
      {ResultsPageId, {200, 60, 1300, 733}},
  };
  for (const Placement& p : expected) {
    RECT got = RectIn(LookupWindow(p.id), main);
    EXPECT_TRUE(EqualRect(&got, &p.rect)) << "window " << p.id << " at (" << got.left << "," << got.top
                                          << ")-(" << got.right << "," << got.bottom << ")";
  }
  // Moved only: they keep the size they had.
  struct Moved {
    int id;
    POINT at;
  };
  // Two of these hang on the right and bottom edges: 1300 - 262 = 1038 and 800 - 55 = 745, then
  // 1300 - 126 = 1174 and 800 - 149 = 651. The first keeps 12 from the left edge.
  const Moved moved[] = {
      {NowPlayingId, {12, 745}}, {PlaySettingsId, {1038, 745}}, {VolumePanelId, {1174, 651}}};
  for (const Moved& m : moved) {
    RECT got = RectIn(LookupWindow(m.id), main);
    EXPECT_EQ(got.left, m.at.x) << "window " << m.id;
    EXPECT_EQ(got.top, m.at.y) << "window " << m.id;
  }
  // The group stays 190 from the header's right edge: 1300 - 190 = 1110, as 1022 - 190 = 832 at
  // the created size.
  RECT groupRect = RectIn(group, header);
  EXPECT_EQ(groupRect.left, 1110);
  EXPECT_EQ(groupRect.top, 15);
  EXPECT_EQ(groupRect.right - groupRect.left, 173) << "the group is moved, not stretched";
}

TEST_F(Started, ControlStripIsCentredRoundingTowardZero) {
  RegisterStandIns(main);
  ResizeMain(main, 1299, 800);
  // An odd width leaves half a pixel: (1299 - 420) / 2 = 439.5, cut to 439.
  EXPECT_EQ(RectIn(LookupWindow(ControlStripId), main).left, 439);
}

TEST_F(Started, ResizeBeforeTheFirstSearchMakesNoResultsPage) {
  ResizeMain(main, 1300, 800);
  EXPECT_EQ(LookupWindow(ResultsPageId), nullptr);
  EXPECT_EQ(SizeOf(header).cx, 1300);
}

TEST_F(Started, RowsStretchToThePageEdgeKeepingTheirPlace) {
  RegisterStandIns(main);
  HWND page = LookupWindow(ResultsPageId);
  for (int i = 0; i < 3; ++i) {
    ResultRow& row = SearchResults[i];
    if (!row.hwnd) {
      row.hwnd = CreateWindowExA(0, "STATIC", "row", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, page, nullptr,
                                 nullptr, nullptr);
    }
    // A row made above sits at 0, 0 with size 5 by 5, so only these stored values can lead the
    // layout to the expected place.
    row.left = 28;
    row.top = 152 + 34 * i;
  }
  ResizeMain(main, 1300, 800);
  for (int i = 0; i < 3; ++i) {
    RECT got = RectIn(SearchResults[i].hwnd, page);
    // The page is 1300 - 200 = 1100 wide, which is each row's right edge. Rows are 34 high, so row
    // 1 spans 186 to 220.
    RECT want = {28, 152 + 34 * i, 1100, 186 + 34 * i};
    EXPECT_TRUE(EqualRect(&got, &want)) << "row " << i << " at (" << got.left << "," << got.top << ")-("
                                        << got.right << "," << got.bottom << ")";
  }
  int code;
  EXPECT_FALSE(QuitRequested(&code)) << "laying out rows never ends the program";
}

TEST_F(Started, MinimumTrackingSizeIsTheCreatedSize) {
  MINMAXINFO info = {};
  // Filled in beforehand so that a handler which overwrites the whole structure is noticed.
  info.ptMaxTrackSize = {5000, 4000};
  EXPECT_EQ(SendMessageA(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.ptMinTrackSize.x, 1022);
  EXPECT_EQ(info.ptMinTrackSize.y, 670);
  EXPECT_EQ(info.ptMaxTrackSize.x, 5000) << "other members stay as the system filled them";
}

TEST_F(Started, GripResizesButNeverBelowTheMinimum) {
  // Three pixels in from both edges lies in the corner that resizes both ways. Dragging it by 150
  // and 100 gives 1022 + 150 = 1172 and 670 + 100 = 770.
  POINT corner = ScreenPoint(main, 1022 - 3, 670 - 3);
  platform_testing::MouseMove(corner.x, corner.y);
  platform_testing::MouseDown(corner.x, corner.y);
  platform_testing::MouseMove(corner.x + 150, corner.y + 100);
  platform_testing::MouseUp(corner.x + 150, corner.y + 100);
  platform_testing::PumpMessages();
  SIZE size = SizeOf(main);
  EXPECT_EQ(size.cx, 1172);
  EXPECT_EQ(size.cy, 770);
  EXPECT_EQ(SizeOf(header).cx, 1172) << "the header follows the new width";

  // The first drag moved the corner, so the grip has to be located again.
  corner = ScreenPoint(main, size.cx - 3, size.cy - 3);
  platform_testing::MouseMove(corner.x, corner.y);
  platform_testing::MouseDown(corner.x, corner.y);
  // Without the minimum this drag would leave 1172 - 500 = 672 by 770 - 400 = 370.
  platform_testing::MouseMove(corner.x - 500, corner.y - 400);
  platform_testing::MouseUp(corner.x - 500, corner.y - 400);
  platform_testing::PumpMessages();
  size = SizeOf(main);
  EXPECT_EQ(size.cx, 1022);
  EXPECT_EQ(size.cy, 670);
}

// Moves the pointer to the spot before asking, so the cursor position and the coordinates in the
// message agree. WM_NCHITTEST carries screen coordinates, hence the conversion.
LRESULT HitTestAt(HWND main, int x, int y) {
  POINT point = ScreenPoint(main, x, y);
  platform_testing::MouseMove(point.x, point.y);
  platform_testing::PumpMessages();
  return SendMessageA(main, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
}

TEST_F(Started, HitTestResizesFromTheRightAndBottomEdgesOnly) {
  struct Case {
    int x, y;
    LRESULT code;
  };
  // The sensitive band is 8 pixels deep: x from 1014 to 1021 and y from 662 to 669, with 1013 and
  // 661 just outside. Where both bands meet the corner code wins; the left and top edges stay
  // client area.
  const Case cases[] = {
      {1021, 300, HTRIGHT}, {1014, 300, HTRIGHT}, {1013, 300, HTCLIENT},      {500, 669, HTBOTTOM},
      {500, 662, HTBOTTOM}, {500, 661, HTCLIENT}, {1019, 667, HTBOTTOMRIGHT}, {1014, 662, HTBOTTOMRIGHT},
      {0, 300, HTCLIENT},   {500, 0, HTCLIENT},   {500, 300, HTCLIENT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTestAt(main, c.x, c.y), c.code) << "at (" << c.x << "," << c.y << ")";
}

TEST_F(Started, MaximisedWindowIsNeverResizedByItsEdges) {
  ShowWindow(main, SW_MAXIMIZE);
  platform_testing::PumpMessages();
  ASSERT_TRUE(IsZoomed(main));
  SIZE size = SizeOf(main);
  // Two pixels in would be the resizing corner in a window of normal size.
  EXPECT_EQ(HitTestAt(main, size.cx - 2, size.cy - 2), HTCLIENT);
  EXPECT_EQ(HitTestAt(main, size.cx - 2, 300), HTCLIENT);
  EXPECT_EQ(SizeOf(header).cx, size.cx) << "the header spans the maximised window";
}

TEST_F(Started, MovingOverThePlayerBarClearsARowLeftLit) {
  RegisterStandIns(main);
  ResultRow& row = SearchResults[0];
  if (!row.hwnd) {
    row.hwnd = CreateWindowExA(0, "STATIC", "row", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5,
                               LookupWindow(ResultsPageId), nullptr, nullptr, nullptr);
  }
  // Lit by hand, as if the pointer had left the row without the row being told. Row 1 is the
  // control that must stay unlit.
  row.hovered = 1;
  SearchResults[1].hovered = 0;
  MoveMouseTo(main, 280, 640);  // the band between the now-playing panel and the control strip
  EXPECT_EQ(row.hovered, 0);
  EXPECT_EQ(SearchResults[1].hovered, 0);
}

TEST_F(Started, PaintsTheHeaderThePlayerBarBandAndTheGrip) {
  using platform_testing::WindowPixel;
  // COLORREF keeps red in the low byte, so RGB(236, 65, 65) reads as 0x004141EC.
  EXPECT_EQ(WindowPixel(main, 5, 5), 0x004141ECu) << "header red";
  EXPECT_EQ(WindowPixel(main, 700, 55), 0x004141ECu) << "header red";
  EXPECT_EQ(WindowPixel(main, 500, 670 - 67), 0x00E0E0E0u) << "band's top line";
  EXPECT_EQ(WindowPixel(main, 500, 670 - 66), 0x00F0F0F0u) << "band's second line";
  EXPECT_EQ(WindowPixel(main, 500, 670 - 5), 0x00FFFFFFu) << "band";
  // The grip: three diagonals ending 4 pixels from the corner.
  for (int k : {12, 9, 6}) {
    // Each diagonal climbs one pixel to the right per step: for 12 it passes (1010, 666) and then
    // (1011, 665).
    EXPECT_EQ(WindowPixel(main, 1022 - k, 670 - 4), 0x00999999u) << "grip line " << k << " start";
    EXPECT_EQ(WindowPixel(main, 1022 - k + 1, 670 - 5), 0x00999999u) << "grip line " << k;
  }
  EXPECT_EQ(WindowPixel(main, 1022 - 4, 670 - 4), 0x00FFFFFFu) << "the corner itself stays white";
  EXPECT_EQ(WindowPixel(main, 1022 - 7, 670 - 4), 0x00FFFFFFu) << "between grip lines";
}

TEST_F(Started, RepaintingLeavesNoGdiObjectBehind) {
  // Header, search frame, magnifier, edit, logo, group, the four caption buttons, band.
  const POINT spots[] = {{5, 5},    {300, 20}, {311, 27}, {330, 25}, {20, 20},  {837, 20},
                         {980, 20}, {945, 20}, {910, 20}, {875, 20}, {500, 650}};
  std::vector<HWND> windows;
  for (POINT spot : spots) windows.push_back(WindowAt(main, spot.x, spot.y));
  // The tooltip starts hidden and a hidden window gets no paint, so it is shown before joining the
  // list.
  TooltipShow(u"关闭", 500, 300);
  windows.push_back(LookupWindow(TooltipId));
  // One round of painting before the count lets objects that are made once and kept be part of the
  // baseline. After that, a single object leaked per paint would add 200 over the loop.
  for (HWND window : windows) InvalidateRect(window, nullptr, TRUE);
  platform_testing::PumpMessages();
  int live = platform_testing::LiveGdiObjects();
  for (int round = 0; round < 200; ++round) {
    for (HWND window : windows) InvalidateRect(window, nullptr, TRUE);
    platform_testing::PumpMessages();
  }
  EXPECT_EQ(platform_testing::LiveGdiObjects(), live);
}

}  // namespace
}  // namespace shell_test
