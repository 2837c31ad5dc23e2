// The lyrics page on the headless display: opened from the now-playing cover,
// the line sung red in the middle, the wheel pausing the following for three
// seconds, the messages without lyrics, and the ways to close it.
#include <algorithm>
#include <string>

#include "player/player_commands.h"
#include "player/song_lyrics.h"
#include "shell/shell_fixture.h"
#include "ui/lyrics/lyrics_layout.h"
#include "ui/lyrics/lyrics_page.h"
#include "player/player_record.h"
#include "ui/shell/window_ids.h"

using namespace platform_testing;

namespace {

constexpr COLORREF SungRed = RGB(236, 65, 65);

bool IsRed(COLORREF c) {
  return std::abs(GetRValue(c) - GetRValue(SungRed)) < 40 && GetGValue(c) < 140 && GetBValue(c) < 140 &&
         GetRValue(c) > 150;
}
bool IsInk(COLORREF c) { return GetRValue(c) < 200 || GetGValue(c) < 200 || GetBValue(c) < 200; }

// Rows of the column holding pixels that pass `test`: first and last, -1 when none.
struct Rows {
  int first = -1, last = -1;
  int middle() const { return (first + last) / 2; }
};

Rows RowsOf(HWND page, const RECT& box, bool (*test)(COLORREF)) {
  Rows rows;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; x += 2) {
      if (!test(WindowPixel(page, x, y))) continue;
      if (rows.first < 0) rows.first = y;
      rows.last = y;
      break;
    }
  }
  return rows;
}

std::string Lrc(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "[00:" + std::to_string(10 + i) + ".00]Line number " + std::to_string(i) + "\n";
  return "[00:00.00]The first line\n" + text;
}

class LyricsPageTest : public shell_test::Started {
 protected:
  void SetUp() override {
    shell_test::Started::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    PlayerRecord.songId = 7;
    PlayerRecord.title = "Song";
    PlayerRecord.artist = "Artist";
    SetLyrics({LyricsKind::Text, Lrc(20), ""});
  }
  // The reply's notice reaches the page through the player's listener.
  void SetLyrics(const LyricsReply& reply) {
    ApplyLyricsReply(PlayerRecord.songId, reply);
    RefreshLyricsPage();
  }

  // Opened as a user does, by the cover of the now-playing panel.
  void OpenPage() {
    HWND panel = LookupWindow(NowPlayingId);
    ASSERT_NE(panel, nullptr);
    shell_test::ClickAt(panel, 10, 10);
    page = LookupWindow(LyricsPageId);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(IsWindowVisible(page));
    Settle();
  }
  void Settle() {
    AdvanceTime(1500);
    PumpMessages();
  }
  LyricsLayout Layout() const {
    RECT client;
    GetClientRect(page, &client);
    return LayOutLyricsPage(client.right, client.bottom, Lyrics.lines);
  }
  int ColumnMiddle() const { return (Layout().column.top + Layout().column.bottom) / 2; }

  HWND page = nullptr;
};

TEST_F(LyricsPageTest, TheCoverOpensItWithTheSungLineRedInTheMiddle) {
  OpenPage();
  // The device is not playing: position 0, the first line is sung.
  Rows red = RowsOf(page, Layout().column, IsRed);
  ASSERT_GE(red.first, 0) << "no red line";
  EXPECT_LT(red.last - red.first, LyricLineHeight()) << "more than one line is red";
  EXPECT_NEAR(red.middle(), ColumnMiddle(), LyricLineHeight() / 2);
  // The other lines are grey below it.
  Rows ink = RowsOf(page, {Layout().column.left, red.last + 4, Layout().column.right, Layout().column.bottom},
                    IsInk);
  EXPECT_GE(ink.first, 0) << "no grey lines under the red one";
  // Cover frame and title are drawn.
  EXPECT_GE(RowsOf(page, Layout().info, IsInk).first, 0) << "no title";
}

// The page asks the device where the song is on each tick: it wakes the
// program only while it can be seen and the song plays.
TEST_F(LyricsPageTest, FollowsThePositionOnlyWhileSeenAndPlaying) {
  OpenPage();
  auto asksInASecond = [] {
    AdvanceTime(1500);  // whatever a change set off has settled
    ClearMciLog();
    AdvanceTime(1000);
    return std::count(MciLog().begin(), MciLog().end(), "status now_mp3 position");
  };
  const struct {
    const char* what;
    int playing;
    int show;
    bool follows;
  } steps[] = {
      {"paused", 0, SW_RESTORE, false},
      {"playing", 1, SW_RESTORE, true},
      {"playing, window minimised", 1, SW_MINIMIZE, false},
      {"playing, window restored", 1, SW_RESTORE, true},
      {"playing, window hidden", 1, SW_HIDE, false},
      {"paused again, window shown", 0, SW_SHOW, false},
  };
  for (const auto& step : steps) {
    PlayerRecord.playing = step.playing;
    RefreshLyricsPage();  // the player's listener
    ShowWindow(main, step.show);
    PumpMessages();
    const auto asks = asksInASecond();
    if (step.follows)
      EXPECT_GE(asks, 10) << step.what << ": the song is not followed";
    else
      EXPECT_EQ(asks, 0) << step.what << ": the page still wakes the program";
  }
}

TEST_F(LyricsPageTest, TheWheelScrollsAndFollowingResumesThreeSecondsLater) {
  OpenPage();
  const int followed = RowsOf(page, Layout().column, IsRed).middle();
  RECT column = Layout().column;
  POINT at = shell_test::ScreenPoint(page, (column.left + column.right) / 2, ColumnMiddle());
  MouseMove(at.x, at.y);
  Wheel(at.x, at.y, -WHEEL_DELTA);  // towards the user: later lines come up
  PumpMessages();
  Rows moved = RowsOf(page, column, IsRed);
  EXPECT_TRUE(moved.first < 0 || moved.middle() < followed - LyricLineHeight()) << "the wheel did not scroll";
  AdvanceTime(2500);
  PumpMessages();
  moved = RowsOf(page, column, IsRed);
  EXPECT_TRUE(moved.first < 0 || moved.middle() < followed - LyricLineHeight())
      << "following resumed too soon";
  AdvanceTime(1500);
  PumpMessages();
  EXPECT_NEAR(RowsOf(page, column, IsRed).middle(), followed, 2) << "following did not resume";
}

TEST_F(LyricsPageTest, InstrumentalNoneAndPlainText) {
  OpenPage();
  const RECT column = Layout().column;
  struct Case {
    const char* name;
    LyricsReply reply;
    bool inkInMiddle;  // a message in the middle; plain text starts at the top
  } cases[] = {
      {"instrumental", {LyricsKind::Instrumental, "", ""}, true},
      {"none", {LyricsKind::None, "", ""}, true},
      {"plain", {LyricsKind::Text, "first plain line\nsecond plain line\n[Verse 1]", ""}, false},
  };
  std::vector<Rows> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLyrics(c.reply);
    Settle();
    EXPECT_LT(RowsOf(page, column, IsRed).first, 0) << "nothing is sung";
    Rows ink = RowsOf(page, column, IsInk);
    ASSERT_GE(ink.first, 0) << "nothing shown";
    if (c.inkInMiddle) {
      EXPECT_NEAR(ink.middle(), ColumnMiddle(), LyricLineHeight() / 2);
    } else {
      EXPECT_LT(ink.first, column.top + LyricLineHeight());
      EXPECT_GT(ink.last, column.top + 2 * LyricLineHeight()) << "three lines from the top";
    }
  }
}

TEST_F(LyricsPageTest, EscapeAndTheCollapseArrowCloseIt) {
  OpenPage();
  SetFocus(main);
  PressKey(VK_ESCAPE);
  PumpMessages();
  EXPECT_FALSE(IsWindowVisible(page)) << "Escape left it open";
  OpenPage();
  RECT arrow = Layout().arrow;
  shell_test::ClickAt(page, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
  EXPECT_FALSE(IsWindowVisible(page)) << "the arrow left it open";
  // With the page closed Escape is the window's as before: nothing breaks.
  PressKey(VK_ESCAPE);
  PumpMessages();
  EXPECT_FALSE(IsWindowVisible(page));
}

// The next song's lyrics replace the page's at once; its translation sits
// under its line, red with it.
TEST_F(LyricsPageTest, FollowsTheNextSongWithTranslation) {
  OpenPage();
  const int single = RowsOf(page, Layout().column, IsRed).last - RowsOf(page, Layout().column, IsRed).first;
  PlayerRecord.songId = 8;
  SetLyrics(
      {LyricsKind::Text, "[00:00.00]Next song\n[00:04.00]more", "[00:00.00]Xia yi shou\n[00:04.00]geng duo"});
  Settle();
  Rows red = RowsOf(page, Layout().column, IsRed);
  ASSERT_GE(red.first, 0);
  EXPECT_GT(red.last - red.first, single + TranslationHeight() / 2) << "no translation under the line";
  EXPECT_NEAR(red.middle(), ColumnMiddle(), LyricLineHeight());
}

// Every part of the paint: the cover, the lines and their translations, the sung one and the arrow.
TEST_F(LyricsPageTest, RepaintingLeavesNoGdiObjectBehind) {
  PlayerRecord.cover = PixelImage{4, 4, std::string(4 * 4 * 4, '\x80')};
  SetLyrics({LyricsKind::Text, Lrc(20), "[00:00.00]Di yi ju\n[00:10.00]Di er ju"});
  OpenPage();
  const int live = LiveGdiObjects();
  for (int round = 0; round < 50; ++round) {
    InvalidateRect(page, nullptr, FALSE);
    PumpMessages();
  }
  EXPECT_EQ(LiveGdiObjects(), live) << "a paint of the lyrics page kept what it made";
  EXPECT_GE(RowsOf(page, Layout().column, IsRed).first, 0) << "the paint drew no sung line";
}

}  // namespace
