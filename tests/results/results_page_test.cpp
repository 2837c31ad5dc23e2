// The results page: created by the first search, its rows laid out and kept,
// its title, its buttons' hover look and the flexible column widths.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/display_scale.h"
#include "reference_text.h"
#include "results_fixture.h"
#include "ui/footer/footer.h"
#include "ui/results/result_row.h"
#include "player/play_queue.h"
#include "service/http.h"
#include "ui/results/results_page.h"
#include "ui/shell/page_note.h"
#include "ui/shell/window_ids.h"

namespace {

using test_fixture::ResultsTest;

// Runs searches against the loopback music API and checks the results page by window handles,
// rectangles and single pixels. The player is started once and then shared, so the page,
// SearchResults and the row windows outlive a test and carry over into the next one. Each test
// therefore lists its own songs first, and tests that sample hover colours park the mouse before
// reading the resting look. Where an earlier test may have left rows or a page behind, the checks
// allow for both cases. Texts are compared with a reference window that draws the same string with
// the same font, colours and flags.
constexpr COLORREF PlayAllRed = RGB(236, 65, 65);
constexpr COLORREF PlayAllHoverRed = RGB(205, 50, 50);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF DownloadHoverGrey = RGB(242, 242, 242);
constexpr COLORREF DeadPillGrey = RGB(224, 224, 224);
constexpr COLORREF NoteGrey = RGB(145, 145, 146);

// Copies the handles out of SearchResults, so a snapshot taken before a search can be compared
// with one taken after it. Keys count from 0, while Row() and the control ids count from 1.
std::map<int, HWND> RowWindows() {
  std::map<int, HWND> windows;
  for (const auto& [key, row] : SearchResults) windows[key] = row.hwnd;
  return windows;
}

// Both rectangles come back in screen coordinates. Subtracting the page's corner makes the result
// independent of where the main window stands.
RECT RectOnPage(HWND row) {
  RECT rect, page;
  GetWindowRect(row, &rect);
  GetWindowRect(LookupWindow(ResultsPageId), &page);
  OffsetRect(&rect, -page.left, -page.top);
  return rect;
}

// 5 songs, then 12, then 3: windows are made only for rows never seen before,
// and the rows a shorter list leaves behind keep their windows.
TEST_F(ResultsTest, SearchesMakeOnlyTheMissingRowWindows) {
  // Null when no search has run yet in this process, otherwise the page an earlier test made. The
  // page must then be the same one after the search.
  const HWND pageBefore = Page();
  Search(5);
  ASSERT_NE(Page(), nullptr) << "the first search shows no results page";
  if (pageBefore != nullptr) {
    EXPECT_EQ(Page(), pageBefore) << "a search made a second page";
  }
  const HWND page = Page();
  RECT pageRect;
  GetWindowRect(page, &pageRect);
  EXPECT_EQ(pageRect.right - pageRect.left, 822);
  EXPECT_EQ(pageRect.bottom - pageRect.top, 670 - 60 - 67);

  // Holds at least the five rows just listed, and more if an earlier test had a longer list, so
  // the loop looks a key up here before comparing handles.
  std::map<int, HWND> before = RowWindows();
  Search(12);
  EXPECT_EQ(Page(), page);
  std::map<int, HWND> after = RowWindows();
  ASSERT_EQ(after.size(), 12u);
  for (int key = 0; key < 12; ++key) {
    const HWND row = after[key];
    ASSERT_TRUE(IsWindow(row)) << "row " << key + 1 << " has no window";
    if (before.count(key)) {
      EXPECT_EQ(row, before[key]) << "row " << key + 1 << " was made again";
    }
    EXPECT_EQ(GetParent(row), page);
    EXPECT_EQ(GetDlgCtrlID(row), key + 1);
    EXPECT_EQ(GetWindowLongPtrA(row, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ResultRowProc));
    const RECT rect = RectOnPage(row);
    EXPECT_EQ(rect.left, 28);
    // Rows touch without a gap: key 3 spans 152 + 102 = 254 to 186 + 102 = 288, where key 4
    // begins.
    EXPECT_EQ(rect.top, 152 + 34 * key);
    EXPECT_EQ(rect.right, 822 - 28);
    EXPECT_EQ(rect.bottom, 186 + 34 * key);
  }

  Search(3, 5000);
  EXPECT_EQ(RowWindows(), after) << "a shorter list made or lost row windows";
  EXPECT_EQ(ResultCount, 3);
  EXPECT_EQ(SearchResults.at(0).songId, 5000);
  // Keys 0 to 2 now hold 5000 to 5002. Key 3 is beyond the new list and keeps 1000 + 3 from the
  // twelve-song search.
  EXPECT_EQ(SearchResults.at(3).songId, 1003) << "a leftover row lost its song";
}

// Enter twice in quick succession: the first reply comes last and is dropped.
TEST_F(ResultsTest, ANewerSearchSupersedesOneInFlight) {
  // The delay makes the older reply arrive after the newer one. The id ranges 100 to 104 and 200
  // to 201 do not overlap, so an id tells which reply filled a row.
  test_fixture::MusicApi::Get().SetSearchReplyFor("first", test_fixture::SongsReply(5, 100), 300);
  test_fixture::MusicApi::Get().SetSearchReplyFor("second", test_fixture::SongsReply(2, 200));
  RunSearch("first");
  SearchAndWait("second");
  // SearchAndWait can return while the first request is still running. Waiting for the workers and
  // then pumping once more gives the late reply its chance to do damage before the checks; without
  // this they could pass too early.
  ASSERT_TRUE(platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 10000));
  platform_testing::PumpMessages();
  EXPECT_EQ(ResultCount, 2) << "the first search's late reply was listed";
  EXPECT_EQ(SearchKeyword, "second");
  EXPECT_EQ(SearchResults.at(0).songId, 200);
  EXPECT_EQ(SearchResults.at(1).songId, 201);
  // The third row may not exist, or may hold a song from an earlier test. Only id 102 would prove
  // that the first reply was written into it.
  const auto third = SearchResults.find(2);
  EXPECT_TRUE(third == SearchResults.end() || third->second.songId != 102)
      << "the first search's rows were filled";
}

TEST_F(ResultsTest, TitleShowsTheKeywordExactlyAsTyped) {
  // The cases cover leading, trailing and doubled spaces, non-ASCII text, and an ampersand, which
  // DrawText would turn into an underline if DT_NOPREFIX were missing.
  const std::string keywords[] = {"love", " love  song ", "周杰伦", "R&B"};
  for (const std::string& keyword : keywords) {
    test_fixture::MusicApi::Get().SetSearchReply(test_fixture::SongsReply(2));
    SearchAndWait(keyword);
    const test_fixture::TextLook title = {"搜索 " + keyword,
                                          24,
                                          800,
                                          RGB(57, 57, 57),
                                          White,
                                          {28, 20, 822 - 28, 44},
                                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX};
    EXPECT_EQ(test_fixture::PixelsDifferingFrom(Page(), title), 0)
        << "the title does not read 搜索 " << keyword;
  }
}

// A search that lists no song says why in grey where the column titles stand,
// its pills are grey, keep no hover look and do nothing; songs bring them back.
TEST_F(ResultsTest, ASearchWithoutSongsSaysWhyAndItsPillsRest) {
  struct Case {
    std::string keyword;
    bool reachable;
    std::string note;
  } cases[] = {
      {"nothing", true, "未找到与“nothing”相关的歌曲"},
      {"周杰伦 R&B", true, "未找到与“周杰伦 R&B”相关的歌曲"},
      {"love", false, "无法连接到音乐服务"},
  };
  const POINT playAll = {160, 85}, downloadAll = {300, 85};
  const RECT noteRect = {28, 118, 822 - 28, 152};
  for (const Case& c : cases) {
    test_fixture::MusicApi::Get().SetSearchReply(test_fixture::SongsReply(0));
    const std::string api = ApiBase;
    // The address is swapped just for this one search and put back before the assertion below,
    // which would leave the test on failure and strand later tests on a dead port.
    if (!c.reachable) ApiBase = "127.0.0.1:1";  // nothing listens there
    SearchAndWait(c.keyword);
    ApiBase = api;
    ASSERT_EQ(ResultCount, 0);
    ParkMouse();
    const test_fixture::TextLook note = {
        c.note, 18, 400, NoteGrey, White, noteRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX};
    EXPECT_EQ(test_fixture::PixelsDifferingFrom(Page(), note), 0) << "the page does not read " << c.note;
    // Goes through leftover rows as well as listed ones: with no results, a row still holding a
    // song from a longer list must look blank too.
    for (const auto& [key, row] : SearchResults) {
      EXPECT_EQ(Pixel(row.hwnd, 5, 5), White) << "row " << key + 1 << " is not blank";
    }

    // Taken before the clicks, so a dead pill that still queued songs would show as a changed
    // size.
    const size_t queued = PlayQueue.songs.size();
    // The first two points lie on the play pill and the third on the download pill. Both faces are
    // read at each stop, so a hover look on either one is caught.
    for (const POINT at : {POINT{100, 85}, POINT{155, 85}, POINT{250, 95}}) {
      MoveMouseTo(Page(), at.x, at.y);
      EXPECT_EQ(Pixel(Page(), playAll.x, playAll.y), DeadPillGrey) << c.keyword << ": mouse at " << at.x;
      EXPECT_EQ(Pixel(Page(), downloadAll.x, downloadAll.y), White) << c.keyword << ": mouse at " << at.x;
      const POINT screen = OnScreen(Page(), at.x, at.y);
      platform_testing::Click(screen.x, screen.y);
      platform_testing::PumpMessages();
      EXPECT_FALSE(PageNoteShown(Page())) << c.keyword << ": a click at " << at.x << " did something";
    }
    EXPECT_EQ(PlayQueue.songs.size(), queued);
    ParkMouse();
  }

  Search(2);
  ParkMouse();
  EXPECT_EQ(Pixel(Page(), playAll.x, playAll.y), PlayAllRed);
  const test_fixture::TextLook gone = {
      cases[0].note, 18, 400, NoteGrey, White, noteRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX};
  // The column titles are drawn in the same rectangle, so it must now differ from the note at some
  // pixel.
  EXPECT_GT(test_fixture::PixelsDifferingFrom(Page(), gone), 0) << "the note stayed over the column titles";
}

TEST_F(ResultsTest, ButtonsChangeColourUnderTheMouse) {
  Search(3);
  ParkMouse();
  // Points on each pill's face, clear of its label and picture.
  const POINT playAll = {160, 85}, downloadAll = {300, 85};
  EXPECT_EQ(Pixel(Page(), playAll.x, playAll.y), PlayAllRed);
  EXPECT_EQ(Pixel(Page(), downloadAll.x, downloadAll.y), White);

  // The pointer rests away from the sampled point at x 160, which shows that the whole face
  // changes and not just the spot under the mouse.
  MoveMouseTo(Page(), 100, 85);
  EXPECT_EQ(Pixel(Page(), playAll.x, playAll.y), PlayAllHoverRed);
  EXPECT_EQ(Pixel(Page(), downloadAll.x, downloadAll.y), White);

  MoveMouseTo(Page(), 250, 95);
  EXPECT_EQ(Pixel(Page(), playAll.x, playAll.y), PlayAllRed);
  EXPECT_EQ(Pixel(Page(), downloadAll.x, downloadAll.y), DownloadHoverGrey);

  ParkMouse();
  EXPECT_EQ(Pixel(Page(), downloadAll.x, downloadAll.y), White);

  // The hot area reaches one pixel beyond the button (x 28) but not two.
  struct Edge {
    POINT at;
    // The pairs pin the hot area from both sides: x 27 and 169 are inside, 26 and 170 outside, and
    // y 67 is inside while 66 is outside.
    COLORREF face;
  } edges[] = {{{27, 85}, PlayAllHoverRed}, {{26, 85}, PlayAllRed},       {{100, 67}, PlayAllHoverRed},
               {{100, 66}, PlayAllRed},     {{169, 85}, PlayAllHoverRed}, {{170, 85}, PlayAllRed}};
  for (const Edge& edge : edges) {
    // Leaving the pill between cases keeps a hover look from the previous point from passing for
    // this one's.
    ParkMouse();
    MoveMouseTo(Page(), edge.at.x, edge.at.y);
    EXPECT_EQ(Pixel(Page(), playAll.x, playAll.y), edge.face) << "mouse at " << edge.at.x << "," << edge.at.y;
  }
  ParkMouse();
}

TEST_F(ResultsTest, FlexibleColumnsShareThePageWidth) {
  Search(3);
  // The four 40s, 80 and 130 are fixed and take 370. The page's 822 less two margins of 28 leaves
  // 766, so 396 is shared: times 0.5195, 0.2225 and 0.2579, cut to whole pixels, that gives 205,
  // 88 and 102.
  const int32_t expected[9] = {40, 40, 40, 40, 205, 88, 102, 80, 130};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ColumnWidths[i], expected[i]) << "column " << i;
  // The heading starts after the page margin of 28 and the first four columns of 40 each, at x
  // 188.
  const test_fixture::TextLook titleColumn = {"音乐标题",
                                              18,
                                              500,
                                              RGB(100, 100, 100),
                                              White,
                                              {28 + 160, 118, 28 + 160 + 205, 152},
                                              DT_SINGLELINE | DT_VCENTER};
  EXPECT_EQ(test_fixture::PixelsDifferingFrom(Page(), titleColumn), 0)
      << "the title column's heading is not where the rows put their titles";
}

// At 150 % margins and row pitch grow, while the fixed column widths, set
// before the display scale is known, keep their 96-DPI values.
TEST_F(ResultsTest, FixedColumnsIgnoreTheDisplayScale) {
  const double original = ScaleFactor;
  ScaleFactor = 1.5;
  Search(3);
  // Restored before the checks, which read only what the search stored while the scale was 1.5: 28
  // becomes 42, 152 becomes 228 and the pitch of 34 becomes 51.
  ScaleFactor = original;
  EXPECT_EQ(SearchResults.at(0).left, 42);
  EXPECT_EQ(SearchResults.at(0).top, 228);
  EXPECT_EQ(SearchResults.at(1).top - SearchResults.at(0).top, 51);
  // A -1 marks a flexible column, whose width depends on the page and is worked out below.
  const int32_t fixed[9] = {40, 40, 40, 40, -1, -1, -1, 80, 130};
  for (int i = 0; i < 9; ++i) {
    if (fixed[i] >= 0) {
      EXPECT_EQ(ColumnWidths[i], fixed[i]) << "column " << i;
    }
  }
  RECT page;
  GetClientRect(Page(), &page);  // 822, or 722 when this search made the page at 150 %
  // With a page of 822 this is 822 - 84 - 370 = 368, which makes the title column 191 wide.
  const int flexible = page.right - 2 * 42 - (40 * 4 + 80 + 130);
  EXPECT_EQ(ColumnWidths[4], static_cast<int>(flexible * 0.5195));
  EXPECT_EQ(ColumnWidths[5], static_cast<int>(flexible * 0.2225));
  EXPECT_EQ(ColumnWidths[6], static_cast<int>(flexible * 0.2579));
  // Searches again at the original scale, so the following tests do not inherit the 150 % layout.
  Search(3);
}

// The volume panel reaches up over the page's lower right corner, where the
// last rows lie; shown, it stays in front of them.
TEST_F(ResultsTest, VolumePanelStaysInFrontOfThePage) {
  // Twelve rows are needed for the list to reach down to where the panel opens.
  Search(12);
  const HWND panel = LookupWindow(VolumePanelId);
  ASSERT_NE(panel, nullptr);
  ShowVolumePanel();
  platform_testing::PumpMessages();
  RECT rect;
  GetWindowRect(panel, &rect);
  const POINT middle = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  RECT page;
  GetWindowRect(Page(), &page);
  // Without an overlap the next check would succeed whatever the stacking order, so the test stops
  // here instead.
  ASSERT_TRUE(PtInRect(&page, middle)) << "the panel no longer overlaps the page";
  EXPECT_EQ(WindowFromPoint(middle), panel) << "the results page covers the volume panel";
  // The panel would otherwise stay in front of the page and catch the mouse in later tests.
  HideVolumePanel();
  platform_testing::PumpMessages();
}

// The busiest paints, in every look they have: each pill hovered, each row
// hovered, a thousand times over. What a paint makes is gone when it ends.
TEST_F(ResultsTest, AThousandHoverPaintsLeaveNoDrawingObjectBehind) {
  Search(12);
  ParkMouse();
  // Counted after the search and with the mouse parked, the same state as at the end, so objects
  // kept for the window's lifetime are in both counts.
  const int live = platform_testing::LiveGdiObjects();
  for (int i = 0; i < 1000; ++i) {
    const int spot = i % 14;
    if (spot == 0) {
      MoveMouseTo(Page(), 28 + 50, 68 + 17);  // the play pill
    } else if (spot == 1) {
      MoveMouseTo(Page(), 28 + 140 + 70, 68 + 17);  // the download pill
    } else {
      // Spots 2 to 13 map to rows 1 to 12, so one round of 14 moves visits both pills and the full
      // list.
      MoveMouseTo(Row(spot - 1), 300, 17);
    }
  }
  ParkMouse();
  EXPECT_EQ(platform_testing::LiveGdiObjects(), live);
}

TEST_F(ResultsTest, RepaintsLeaveNoDrawingObjectsBehind) {
  Search(12);
  const int live = platform_testing::LiveGdiObjects();
  for (int i = 0; i < 200; ++i) {
    InvalidateRect(Page(), nullptr, TRUE);
    // Pumped inside the loop because Windows merges pending invalidations into one WM_PAINT;
    // pumping once at the end would test a single repaint.
    platform_testing::PumpMessages();
  }
  EXPECT_EQ(platform_testing::LiveGdiObjects(), live);
}

}  // namespace
