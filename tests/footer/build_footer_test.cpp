/*
 * Checks where the footer's panels lie and that the volume panel can be shown or hidden
 * repeatedly. Boxes are read back from the real windows relative to their parent, first on the
 * main window after start-up, then on bare parents of other sizes and scales handed to
 * BuildFooter. WindowTable and ScaleFactor are shared by the whole process, so a test that changes
 * them puts them back before the next one runs.
 */
#include <map>
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player_bar.h"
#include "ui/footer/footer.h"
#include "ui/shell/window_ids.h"

namespace {

struct PanelBox {
  int x, y, width, height;
  bool operator==(const PanelBox&) const = default;
};

// Lets a failed EXPECT_EQ print the box in words; without it the test library would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const PanelBox& box) {
  return out << "(" << box.x << ", " << box.y << ") " << box.width << " x " << box.height;
}

// Where a panel lies in its parent, from the window rectangles.
PanelBox BoxOf(HWND panel, HWND parent) {
  RECT outer, inner;
  GetWindowRect(parent, &outer);
  GetWindowRect(panel, &inner);
  return {inner.left - outer.left, inner.top - outer.top, inner.right - inner.left, inner.bottom - inner.top};
}

using PlayerBarLayout = PlayerBarTest;

TEST_F(PlayerBarLayout, StartUpPlacesTheFourPanelsAt96Dpi) {
  HWND main = Panel(MainWindowId);
  RECT frame;
  GetWindowRect(main, &frame);
  ASSERT_EQ(frame.right - frame.left, 1022);
  ASSERT_EQ(frame.bottom - frame.top, 670);
  EXPECT_EQ(BoxOf(Panel(NowPlayingId), main), (PanelBox{12, 615, 250, 43}));
  EXPECT_EQ(BoxOf(Panel(PlaySettingsId), main), (PanelBox{760, 617, 250, 39}));
  EXPECT_EQ(BoxOf(Panel(ControlStripId), main), (PanelBox{301, 613, 420, 47}));
  EXPECT_EQ(BoxOf(Panel(VolumePanelId), main), (PanelBox{896, 521, 30, 100}));
  for (int id : {NowPlayingId, PlaySettingsId, ControlStripId}) {
    EXPECT_TRUE(IsWindowVisible(Panel(id))) << "panel " << id;
    EXPECT_EQ(GetParent(Panel(id)), main);
  }
  EXPECT_FALSE(IsWindowVisible(Panel(VolumePanelId))) << "the volume panel starts hidden";
  // The volume panel spans y 521 to 621 and so overlaps the play settings, which begin at 617.
  // Sibling clipping matters for those shared rows.
  EXPECT_EQ(
      static_cast<DWORD>(GetWindowLongPtrA(Panel(VolumePanelId), GWL_STYLE)) & (WS_CHILD | WS_CLIPSIBLINGS),
      WS_CHILD | WS_CLIPSIBLINGS);
}

// BuildFooter on another parent and scale; the shared table is put back afterwards.
struct ScaledBuild {
  double scale;
  int width, height;
  std::map<int, PanelBox> expected;
};

// The expected boxes keep their scaled distance to the right and bottom edges, cut to whole
// pixels: at 1.25 the play settings' 1022 - 760 = 262 becomes 327, and 1277 - 327 = 950. The strip
// is centred instead: (1277 - 525) / 2 = 376.
TEST_F(PlayerBarLayout, PanelsFollowTheScaleAndTheParentSize) {
  const ScaledBuild cases[] = {
      {1.25,
       1277,
       837,
       {{NowPlayingId, {15, 769, 312, 53}},
        {PlaySettingsId, {950, 771, 312, 48}},
        {ControlStripId, {376, 766, 525, 58}},
        {VolumePanelId, {1120, 651, 37, 125}}}},
      // An odd width leaves the strip's x rounded down.
      {1.0, 1021, 670, {{ControlStripId, {300, 613, 420, 47}}}},
  };
  // BuildFooter enters its new panels in this table, where LookupWindow finds them below. Without
  // the copy, later tests would get these panels instead of the main window's.
  const std::map<int, HWND> saved = WindowTable;
  for (const ScaledBuild& c : cases) {
    ScaleFactor = c.scale;
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, c.width, c.height, nullptr, nullptr,
                                  nullptr, nullptr);
    EXPECT_EQ(BuildFooter(nullptr, parent), 0);
    for (const auto& [id, box] : c.expected) {
      EXPECT_EQ(BoxOf(LookupWindow(id), parent), box) << "panel " << id << " at scale " << c.scale;
    }
    EXPECT_FALSE(IsWindowVisible(LookupWindow(VolumePanelId)));
    ScaleFactor = 1.0;
    WindowTable = saved;
  }
}

int pagePaints = 0;
// BeginPaint marks the window as painted. Without it WM_PAINT would keep coming and the count
// would mean nothing.
LRESULT CALLBACK CountingPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    ++pagePaints;
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(PlayerBarLayout, ShowingAndHidingTheVolumePanelIsIdempotentAndRepaintsThePage) {
  HWND volume = Panel(VolumePanelId);
  ShowVolumePanel();
  ShowVolumePanel();
  EXPECT_TRUE(IsWindowVisible(volume));
  HideVolumePanel();
  EXPECT_FALSE(IsWindowVisible(volume));

  // A stand-in for the results page, registered only for this test.
  HWND page = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 200, 60, 100, 100,
                              Panel(MainWindowId), nullptr, nullptr, nullptr);
  SetWindowLongPtrA(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingPageProc));
  // Delivers the paint due from the page's creation before counting starts, so the single paint
  // expected below can only come from HideVolumePanel.
  platform_testing::PumpMessages();
  const std::map<int, HWND> saved = WindowTable;
  WindowTable[ResultsPageId] = page;
  pagePaints = 0;
  HideVolumePanel();  // already hidden: the page is still repainted
  platform_testing::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(volume));
  EXPECT_EQ(pagePaints, 1);
  WindowTable = saved;
  ShowWindow(page, SW_HIDE);
}

}  // namespace
