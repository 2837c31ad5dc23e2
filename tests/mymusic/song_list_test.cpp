// The shared list with a thousand songs on the headless display: what is
// painted, the wheel's smooth scroll, the keys, and the scroll bar.
#include "ui/shell/song_list.h"

#include <gtest/gtest.h>

#include "platform/testing/testing.h"
#include "platform/win32.h"
#include "player/play_queue.h"
#include "player/queue_record.h"

namespace {

using namespace platform_testing;

constexpr int Rows = 1000;
constexpr int RowHeight = 34;
constexpr int Width = 800, Height = 10 * RowHeight;  // ten rows in view
constexpr int MaxScroll = Rows * RowHeight - Height;
constexpr COLORREF OddRow = RGB(250, 250, 250), EvenRow = RGB(255, 255, 255);

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Register(const char* name, WNDPROC proc, UINT style) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassExA(&wc);
}

class SongListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    Register("ListHost", HostProc, 0);
    Register("SongList", SongListProc, CS_DBLCLKS);
    host = CreateWindowExA(0, "ListHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, Width, Height, nullptr,
                           nullptr, nullptr, nullptr);
    list = CreateSongList(host, 1);
    MoveWindow(list, 0, 0, Width, Height, TRUE);
    std::vector<SongListRow> rows;
    for (int i = 0; i < Rows; ++i) {
      Song song;
      song.id = 1000 + i;
      song.title = "Song " + std::to_string(i + 1);
      song.artists = {"Artist"};
      song.durationMs = 180000;
      rows.push_back(MakeSongListRow(song, ""));
    }
    SetSongListRows(list, std::move(rows));
    PumpMessages();
  }
  // A song started by a test asks the service on a work item: it must be
  // done before the platform is reset and the process ends under it.
  void TearDown() override {
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 10000);
    Reset();
  }

  SongList& State() { return SongLists[list]; }
  // Lets the smooth scroll run to its end.
  void Settle() {
    for (int i = 0; i < 100 && State().scrollY != State().targetY; ++i) AdvanceTime(SmoothScrollPeriodMs);
    PumpMessages();
  }
  void Key(int key) {
    SendMessageA(list, WM_KEYDOWN, key, 0);
    Settle();
  }
  // The stripe colour of the row painted at the window's y (away from any text).
  COLORREF StripeAt(int y) { return WindowPixel(list, 4, y); }

  HWND host = nullptr, list = nullptr;
};

TEST_F(SongListTest, PaintsOnlyTheRowsInView) {
  EXPECT_EQ(State().firstPainted, 0);
  EXPECT_EQ(State().lastPainted, 9);
  EXPECT_EQ(State().rowsPainted, 10) << "a thousand rows, ten in view";
  EXPECT_EQ(StripeAt(17), OddRow);
  EXPECT_EQ(StripeAt(17 + RowHeight), EvenRow);
}

TEST_F(SongListTest, TheWheelScrollsSmoothlyByRows) {
  Wheel(300, 100, -WHEEL_DELTA);  // one notch towards the user
  PumpMessages();
  AdvanceTime(SmoothScrollPeriodMs);
  PumpMessages();
  EXPECT_GT(State().scrollY, 0);
  EXPECT_LT(State().scrollY, WheelRows * RowHeight) << "the first step is part of the way";
  Settle();
  EXPECT_EQ(State().scrollY, WheelRows * RowHeight);
  EXPECT_EQ(State().firstPainted, WheelRows);
  EXPECT_EQ(State().rowsPainted, 10);
  EXPECT_EQ(StripeAt(17), EvenRow) << "row 4 is at the top";

  Wheel(300, 100, 2 * WHEEL_DELTA);  // back past the top stops at the top
  PumpMessages();
  Settle();
  EXPECT_EQ(State().scrollY, 0);
}

TEST_F(SongListTest, KeysMoveTheSelectionAndKeepItInView) {
  struct Step {
    int key;
    int selected;
    int scrollY;
  } steps[] = {
      {VK_DOWN, 0, 0},       {VK_END, Rows - 1, MaxScroll},
      {VK_HOME, 0, 0},       {VK_NEXT, 10, RowHeight},  // a page down: row 11 is the last in view
      {VK_UP, 9, RowHeight}, {VK_PRIOR, 0, 0},
      {VK_UP, 0, 0},
  };
  for (const Step& step : steps) {
    Key(step.key);
    EXPECT_EQ(State().selected, step.selected) << "key " << step.key;
    EXPECT_EQ(State().scrollY, step.scrollY) << "key " << step.key;
  }
  Key(VK_END);
  EXPECT_EQ(State().lastPainted, Rows - 1);
  EXPECT_LE(State().rowsPainted, 11);
}

TEST_F(SongListTest, EnterPlaysTheListFromTheSelectedRow) {
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  ASSERT_EQ(QueueRecord.songs.size(), static_cast<size_t>(Rows));
  EXPECT_EQ(QueueRecord.current, 1);
  EXPECT_EQ(QueueRecord.songs[1].id, 1001);
}

TEST_F(SongListTest, TheBarWidensUnderThePointerAndDrags) {
  const RECT narrow = SongListThumb(State(), {0, 0, Width, Height});
  const int thumbMiddle = (narrow.top + narrow.bottom) / 2;
  const int wideOnlyX = Width - 9;  // inside the wide bar, left of the narrow one
  ASSERT_LT(wideOnlyX, narrow.left);
  EXPECT_EQ(WindowPixel(list, wideOnlyX, thumbMiddle), EvenRow) << "the right margin, with the bar narrow";

  MouseMove(Width - 4, thumbMiddle);
  PumpMessages();
  EXPECT_TRUE(State().barHot);
  EXPECT_EQ(WindowPixel(list, wideOnlyX, thumbMiddle), RGB(170, 170, 170)) << "the bar widened";

  MouseDown(Width - 4, thumbMiddle);
  MouseMove(Width - 4, thumbMiddle + (Height - (narrow.bottom - narrow.top)) / 2);
  PumpMessages();
  EXPECT_NEAR(State().scrollY, MaxScroll / 2, RowHeight) << "half the travel, half the list";
  MouseMove(Width - 4, Height + 200);  // far below the window: held by the capture
  MouseUp(Width - 4, Height + 200);
  PumpMessages();
  EXPECT_EQ(State().scrollY, MaxScroll);
  EXPECT_EQ(State().lastPainted, Rows - 1);
  EXPECT_FALSE(State().dragging);
}

// A download's longest reason stops before its red 重试: the action's pixels are the same
// as on a row with no text before it (rows 0 and 2 share their stripe).
TEST_F(SongListTest, TheLastColumnsTextStopsBeforeItsAction) {
  for (int row : {0, 2}) {
    SongListRow& r = State().rows[row];
    r.title = r.artist = r.album = r.duration = "";
    r.action = "重试";
  }
  State().rows[2].when = "文件夹无法写入";
  InvalidateRect(list, nullptr, TRUE);
  PumpMessages();
  const int middle = RowHeight / 2, second = 2 * RowHeight;
  const COLORREF stripe = StripeAt(middle);
  const int right = Width - 30;  // the scroll bar's margin beyond
  int actionLeft = right;
  for (int x = right - 1; x >= Width / 2; --x) {
    for (int y = 4; y < RowHeight - 4; ++y) {
      if (WindowPixel(list, x, y) != stripe) actionLeft = x;
    }
  }
  ASSERT_LT(actionLeft, right - 10) << "no 重试 drawn on the first row";
  int reasonPixels = 0;
  for (int x = actionLeft - 100; x < actionLeft; ++x)
    reasonPixels += WindowPixel(list, x, second + middle) != stripe;
  ASSERT_GT(reasonPixels, 0) << "no reason drawn before 重试";
  for (int x = actionLeft; x < right; ++x) {
    for (int y = 0; y < RowHeight; ++y) {
      ASSERT_EQ(WindowPixel(list, x, second + y), WindowPixel(list, x, y))
          << "the text runs into 重试 at x " << x;
    }
  }
}

TEST_F(SongListTest, ScrollingLeavesNoGdiObjectBehind) {
  const int before = LiveGdiObjects();
  for (int i = 0; i < 50; ++i) {
    Wheel(300, 100, -WHEEL_DELTA);
    PumpMessages();
    Settle();
  }
  EXPECT_EQ(State().scrollY, 50 * WheelRows * RowHeight);
  EXPECT_EQ(LiveGdiObjects(), before);
}

}  // namespace
