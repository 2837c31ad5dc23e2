// The mini player on the headless display over the real player and a real
// loopback service: the caption button and Ctrl+M switch to it and back with
// the main window as it was; its buttons, Space and its drag; its texts scroll
// only while too long and shown; its close ends the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "app/media_commands.h"
#include "app/session.h"
#include "base/app_messages.h"
#include "mini_fixture.h"
#include "player/my_music.h"
#include "player/player_events.h"
#include "queue/queue_fixture.h"
#include "ui/shell/heart_glyph.h"
#include "ui/shell/tooltip.h"
#include "player/player_record.h"
#include "ui/shell/window_ids.h"

namespace {

using namespace mini_test;
using test_fixture::MusicApi;
using test_fixture::QueueTest;
using test_fixture::Utf8;
using Ids = std::vector<int64_t>;

constexpr COLORREF PlayGlyph = RGB(46, 46, 46);
constexpr COLORREF PlayDisc = RGB(245, 245, 245);
constexpr COLORREF ButtonGlyph = RGB(51, 51, 51);

class MiniPlayerTest : public QueueTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-mini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("XDG_DATA_HOME", pattern, 1);
    OpenMyMusic();
  }
  void TearDown() override {
    if (MiniModeOn()) ToggleMiniMode();
    platform_testing::PumpMessages();
    QueueTest::TearDown();
  }
  static COLORREF MiniPixel(POINT at) { return platform_testing::WindowPixel(Mini(), at.x, at.y); }
};

// Every way in with every way back: the main window is hidden, not moved, and
// comes back where and as large as it was, with the keys.
TEST_F(MiniPlayerTest, SwitchesToTheMiniPlayerAndBackLeavingTheMainWindowAsItWas) {
  MoveWindow(Main(), 150, 90, 1100, 720, TRUE);
  platform_testing::PumpMessages();
  const RECT before = RectOf(Main());
  struct Case {
    const char* in;
    void (*enter)();
    const char* out;
    void (*leave)();
  } cases[] = {
      {"the caption button", ClickMiniModeButton, "its full-window button",
       [] { ClickMini(MiniFullWindow); }},
      // The mouse has not moved since the button it pressed went away with the window.
      {"Ctrl+M", [] { PressCtrl('M'); }, "Ctrl+M", [] { PressCtrl('M'); }},
      {"the caption button", ClickMiniModeButton, "a double click on its title", DoubleClickMiniTitle},
  };
  for (const Case& c : cases) {
    c.enter();
    ASSERT_TRUE(MiniModeOn()) << c.in;
    EXPECT_FALSE(IsWindowVisible(Main())) << c.in << ": the main window still shows";
    const RECT mini = RectOf(Mini());
    EXPECT_EQ(mini.right - mini.left, MiniPlayerWidth) << c.in;
    EXPECT_EQ(mini.bottom - mini.top, MiniPlayerHeight) << c.in;
    EXPECT_EQ(FocusTopLevel(), Mini()) << c.in << ": the keys did not follow";
    const POINT fullWindow = Centre(MiniButtonRect(MiniFullWindow));
    EXPECT_EQ(MiniPixel({fullWindow.x, fullWindow.y - 6}), ButtonGlyph) << c.in << ": a button is seen lit";
    c.leave();
    EXPECT_FALSE(MiniModeOn()) << c.out;
    EXPECT_TRUE(IsWindowVisible(Main())) << c.out;
    EXPECT_FALSE(IsWindowVisible(Mini())) << c.out;
    const RECT after = RectOf(Main());
    EXPECT_TRUE(EqualRect(&before, &after))
        << c.in << " and " << c.out << ": the main window moved to (" << after.left << "," << after.top
        << ") " << after.right - after.left << "x" << after.bottom - after.top;
    EXPECT_EQ(FocusTopLevel(), Main()) << c.out;
  }

  ShowWindow(Main(), SW_MAXIMIZE);
  PressCtrl('M');
  ASSERT_TRUE(MiniModeOn());
  PressCtrl('M');
  EXPECT_TRUE(IsZoomed(Main())) << "a maximised window came back normal";
  ShowWindow(Main(), SW_RESTORE);
  const RECT restored = RectOf(Main());
  EXPECT_TRUE(EqualRect(&before, &restored)) << "the maximised window lost its normal place";
}

// The desktop's Raise brings back the window in use, not the hidden one.
TEST_F(MiniPlayerTest, TheDesktopsRaiseBringsBackTheMiniPlayerInMiniMode) {
  PressCtrl('M');
  ASSERT_TRUE(MiniModeOn());
  ShowWindow(Mini(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(Mini()));
  RunMediaCommand(MediaRaise, 0);
  platform_testing::PumpMessages();
  EXPECT_FALSE(IsIconic(Mini()));
  EXPECT_TRUE(MiniModeOn());
  EXPECT_FALSE(IsWindowVisible(Main())) << "the main window showed beside the mini player";
}

// Its buttons and Space act on the song playing and on the queue, and it
// shows what they did.
TEST_F(MiniPlayerTest, ItsButtonsAndSpaceDriveThePlayer) {
  ListSongs(3, 1000);
  DoubleClickRow(1);
  ASSERT_EQ(PlayerRecord.playing, 1);
  PressCtrl('M');
  ASSERT_TRUE(MiniModeOn());
  const POINT play = Centre(MiniButtonRect(MiniPlayPause));
  EXPECT_EQ(MiniPixel(play), PlayDisc) << "between the pause bars";

  platform_testing::ClearMciLog();
  ClickMini(MiniPlayPause);
  EXPECT_EQ(platform_testing::MciLog(), std::vector<std::string>{"Pause now_mp3"});
  EXPECT_EQ(PlayerRecord.playing, 0);
  EXPECT_EQ(MiniPixel(play), PlayGlyph) << "the play triangle";
  platform_testing::ClearMciLog();
  platform_testing::PressKey(VK_SPACE);
  platform_testing::PumpMessages();
  EXPECT_EQ(platform_testing::MciLog(), std::vector<std::string>{"play now_mp3 notify"}) << "Space";
  EXPECT_EQ(PlayerRecord.playing, 1);

  EXPECT_EQ(Run([] { ClickMini(MiniNext); }).opened, Ids{1001});
  EXPECT_EQ(Run([] { ClickMini(MiniPrevious); }).opened, Ids{1000});
  ASSERT_EQ(PlayerRecord.songId, 1000);

  const POINT heart = Centre(MiniButtonRect(MiniHeart));
  ClickMini(MiniHeart);
  EXPECT_TRUE(SongHearted(*CurrentQueuedSong()));
  EXPECT_EQ(MiniPixel({heart.x, heart.y + 2}), HeartRed) << "the heart is not filled";
  ClickMini(MiniHeart);
  EXPECT_FALSE(SongHearted(*CurrentQueuedSong()));
  EXPECT_NE(MiniPixel({heart.x, heart.y + 2}), HeartRed);
}

// Pressed beside its buttons it follows the mouse, and the session keeps
// where it was left; pressed on a button it stays. A double click off the
// title keeps the mini player.
TEST_F(MiniPlayerTest, IsDraggedFromAnywhereButItsButtons) {
  PressCtrl('M');
  ASSERT_TRUE(MiniModeOn());
  const RECT start = RectOf(Mini());
  DragMini({20, 20}, 120, 60);
  RECT moved = RectOf(Mini());
  EXPECT_EQ(moved.left - start.left, 120) << "dragged by the cover";
  EXPECT_EQ(moved.top - start.top, 60);
  EXPECT_EQ(SavedMini(), (SessionMini{.on = true, .placed = true, .x = moved.left, .y = moved.top}));

  DragMini({MiniTitleRect().left + 5, MiniTitleRect().bottom + 8}, -30, 10);
  const RECT byArtist = RectOf(Mini());
  EXPECT_EQ(byArtist.left - moved.left, -30) << "dragged by the artist";

  DragMini(Centre(MiniButtonRect(MiniPrevious)), 80, 40);
  const RECT byButton = RectOf(Mini());
  EXPECT_TRUE(EqualRect(&byArtist, &byButton)) << "a press on a button dragged the window";

  platform_testing::AdvanceTime(600);
  const POINT artist = OnScreen(Mini(), MiniTitleRect().left + 5, MiniTitleRect().bottom + 8);
  platform_testing::DoubleClick(artist.x, artist.y);
  platform_testing::PumpMessages();
  EXPECT_TRUE(MiniModeOn()) << "a double click off the title went back";
}

// Resting on a button shows the hand and, half a second later, what it does;
// leaving it hides the tooltip.
TEST_F(MiniPlayerTest, ItsButtonsTellWhatTheyDo) {
  PressCtrl('M');
  ASSERT_TRUE(MiniModeOn());
  const struct {
    MiniButton button;
    std::u16string tip;
  } cases[] = {{MiniPrevious, u"上一曲"},
               {MiniPlayPause, PlayerRecord.playing == 1 ? u"暂停" : u"播放"},
               {MiniNext, u"下一曲"},
               {MiniFullWindow, u"完整模式"},
               {MiniClose, u"关闭"}};
  for (const auto& c : cases) {
    const POINT at = ScreenOf(Mini(), Centre(MiniButtonRect(c.button)));
    platform_testing::MouseMove(at.x, at.y);
    platform_testing::PumpMessages();
    EXPECT_EQ(platform_testing::CurrentCursor(), LoadCursorA(nullptr, IDC_HAND)) << c.button;
    platform_testing::AdvanceTime(550);
    EXPECT_TRUE(IsWindowVisible(LookupWindow(TooltipId))) << c.button;
    EXPECT_EQ(TooltipText, c.tip) << c.button;
    const POINT cover = ScreenOf(Mini(), {20, 20});
    platform_testing::MouseMove(cover.x, cover.y);
    platform_testing::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(LookupWindow(TooltipId))) << c.button << ": the tooltip stayed";
    EXPECT_NE(platform_testing::CurrentCursor(), LoadCursorA(nullptr, IDC_HAND)) << "the hand on the cover";
  }
}

// A title too long for its place moves while the mini player shows and the
// song plays; it rests at its start while paused or hidden, and a title that
// fits stays still.
TEST_F(MiniPlayerTest, ATitleTooLongScrollsWhileShownOnly) {
  ListSongs(2, 3000);
  MusicApi::Get().SetDetailReply(
      "3000", "{\"songs\":[{\"name\":\"" + Utf8(u8"一首名字很长很长很长很长的歌，长得一行放不下") + "\"}]}");
  DoubleClickRow(1);
  PressCtrl('M');
  ASSERT_TRUE(MiniModeOn());
  const RECT title = MiniTitleRect();
  auto titleColumn = [&] {
    std::vector<COLORREF> column;
    for (int y = title.top; y < title.bottom; ++y)
      column.push_back(platform_testing::WindowPixel(Mini(), title.left + 40, y));
    return column;
  };
  const auto still = titleColumn();
  EXPECT_EQ(MiniTitleOffset(), 0);
  platform_testing::AdvanceTime(20 * MiniScrollPeriodMs);
  EXPECT_GT(MiniTitleOffset(), 0) << "the long title did not move";
  EXPECT_NE(titleColumn(), still) << "the title was not painted where it moved";
  EXPECT_EQ(MiniArtistOffset(), 0) << "the artist fits";

  platform_testing::PressKey(VK_SPACE);
  platform_testing::PumpMessages();
  ASSERT_EQ(PlayerRecord.playing, 0);
  platform_testing::AdvanceTime(20 * MiniScrollPeriodMs);
  EXPECT_EQ(MiniTitleOffset(), 0) << "the title moves on while paused";
  EXPECT_EQ(titleColumn(), still) << "a paused title does not rest at its start";
  platform_testing::PressKey(VK_SPACE);
  platform_testing::PumpMessages();
  platform_testing::AdvanceTime(20 * MiniScrollPeriodMs);
  EXPECT_GT(MiniTitleOffset(), 0) << "the title did not move on with the song";

  PressCtrl('M');
  ASSERT_FALSE(MiniModeOn());
  platform_testing::AdvanceTime(20 * MiniScrollPeriodMs);
  EXPECT_EQ(MiniTitleOffset(), 0) << "the title moves on while hidden";

  DoubleClickRow(2);
  PressCtrl('M');
  platform_testing::AdvanceTime(20 * MiniScrollPeriodMs);
  EXPECT_EQ(MiniTitleOffset(), 0) << "a title that fits moved";
}

// Its close button, and a close from the desktop, end the program as the main window's does.
TEST_F(MiniPlayerTest, ItsCloseButtonEndsTheProgram) {
  PressCtrl('M');
  ASSERT_TRUE(MiniModeOn());
  ClickMini(MiniClose);
  int code = -1;
  ASSERT_TRUE(platform_testing::QuitCode(&code));
  EXPECT_EQ(code, 0);
}

TEST_F(MiniPlayerTest, AltF4OnItEndsTheProgram) {
  PressCtrl('M');
  ASSERT_TRUE(MiniModeOn());
  platform_testing::KeyDown(VK_MENU);
  platform_testing::PressKey(VK_F4);
  platform_testing::KeyUp(VK_MENU);
  platform_testing::PumpMessages();
  int code = -1;
  ASSERT_TRUE(platform_testing::QuitCode(&code));
  EXPECT_EQ(code, 0);
}

}  // namespace
