// The queue panel on the headless display over the real player: it opens on
// the playing song, its keys play and remove, and it closes as a popup does.
#include <gtest/gtest.h>

#include "app/queue_routing.h"
#include "player/player_events.h"
#include "queue_fixture.h"
#include "ui/queue/queue_panel.h"
#include "ui/shell/page_note.h"
#include "ui/shell/song_list.h"
#include "player/player_record.h"
#include "player/queue_record.h"
#include "ui/shell/window_ids.h"

namespace {

using test_fixture::QueueTest;

// Looked up on each call, because tests close and reopen the panel.
HWND Panel() { return LookupWindow(QueuePanelId); }

// SongLists is keyed by window, so the panel's list is the entry whose parent is the panel. If
// there is none, the test is marked as failed but runs on, and the static empty list keeps the
// returned reference valid.
SongList& PanelList() {
  for (auto& [hwnd, list] : SongLists) {
    if (GetParent(hwnd) == Panel()) return list;
  }
  ADD_FAILURE() << "the panel has no list";
  static SongList none;
  return none;
}

void ClickPlaylistIcon() {
  // Sets this click apart from the one before, so two calls in a row count as two single clicks
  // and not as a double click.
  platform_testing::AdvanceTime(600);
  POINT p = {230, 19};
  ClientToScreen(LookupWindow(PlaySettingsId), &p);
  platform_testing::Click(p.x, p.y);
  platform_testing::PumpMessages();
}

void Press(int key) {
  platform_testing::PressKey(key);
  platform_testing::PumpMessages();
}

// Rows on the page count from 1 and indexes in the panel from 0, so double-clicking row 3 plays
// 3002 and marks index 2. The steps build on each other: each key acts on the selection the one
// before it left.
TEST_F(QueueTest, PanelOpensOnThePlayingSongAndItsKeysPlayAndRemove) {
  ListSongs(5, 3000);
  DoubleClickRow(3);
  ClickPlaylistIcon();
  ASSERT_TRUE(QueuePanelOpen());
  EXPECT_EQ(PanelList().rows.size(), 5u);
  EXPECT_EQ(PanelList().selected, 2) << "the selection starts on the playing song";
  EXPECT_EQ(PanelList().marked, 2);

  Press(VK_DOWN);
  EXPECT_EQ(PanelList().selected, 3);
  // Down only moved the selection; Return is what opens the song, so only this key press is run
  // under the log.
  const auto started = Run([] { Press(VK_RETURN); });
  EXPECT_EQ(started.opened, std::vector<int64_t>{3003});
  EXPECT_EQ(PanelList().marked, 3) << "the panel follows the song playing";

  // The selection is still on index 3, the song now playing, so Delete takes 3003 out of the
  // queue. The rows left are 3000, 3001, 3002 and 3004, which is why 3004 follows below.
  Press(VK_DELETE);
  EXPECT_EQ(PanelList().rows.size(), 4u);
  EXPECT_EQ(PanelList().marked, -1) << "the removed song plays on, unmarked";
  EXPECT_EQ(PlayerRecord.songId, 3003);
  const auto followed = Run([] { OnSongEnded(); });
  EXPECT_EQ(followed.opened, std::vector<int64_t>{3004});

  Press(VK_ESCAPE);
  EXPECT_FALSE(QueuePanelOpen()) << "Escape";
}

TEST_F(QueueTest, PanelClosesOnASecondClickOrAClickElsewhere) {
  ListSongs(3, 3100);
  DoubleClickRow(1);
  ClickPlaylistIcon();
  ASSERT_TRUE(QueuePanelOpen());
  ClickPlaylistIcon();
  EXPECT_FALSE(QueuePanelOpen()) << "a second click on the icon";

  ClickPlaylistIcon();
  ASSERT_TRUE(QueuePanelOpen());
  // A point within the panel's own area, to tell a click that must leave it open from the page
  // click below that must close it.
  const POINT inside = OnScreen(Panel(), 200, 20);
  platform_testing::Click(inside.x, inside.y);
  platform_testing::PumpMessages();
  EXPECT_TRUE(QueuePanelOpen()) << "a click inside the panel";
  ClickPage(100, 30);
  EXPECT_FALSE(QueuePanelOpen()) << "a click on the page";
}

}  // namespace

namespace {

TEST_F(QueueTest, ThePlusOfPlayAllQueuesTheListWithoutInterrupting) {
  ListSongs(3, 3200);
  DoubleClickRow(2);
  // Replaces the rows on the page while the queue keeps 3200 to 3202, so the button has three
  // songs to add that are not queued yet.
  ListSongs(3, 3300);  // a new search
  const auto started = Run([] {
    platform_testing::AdvanceTime(600);
    ClickPage(28 + 121, 68 + 17);
  });
  EXPECT_TRUE(started.opened.empty()) << "nothing new starts";
  EXPECT_EQ(PlayerRecord.songId, 3201);
  std::vector<int64_t> ids;
  for (const Song& song : QueueRecord.songs) ids.push_back(song.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{3200, 3201, 3202, 3300, 3301, 3302}));
  EXPECT_EQ(CurrentQueuedSong()->id, 3201);
  ASSERT_TRUE(PageNoteShown(Page())) << "the note shows";
  // Runs the clock through the ticks the note is shown and the ticks it fades, plus two to spare.
  platform_testing::AdvanceTime(NoteTickMs * (NoteShownTicks + NoteFadeTicks + 2));
  EXPECT_FALSE(PageNoteShown(Page())) << "the note fades away";

  // The page still lists 3300 to 3302, all queued by the first click, so the count stays at 6.
  ClickPage(28 + 121, 68 + 17);
  EXPECT_EQ(QueueRecord.songs.size(), 6u) << "songs queued already are not added twice";
}

}  // namespace

namespace {

// Reads the ids from the panel's rows and not from QueueRecord, since in shuffle the rows show the
// play order.
std::vector<int64_t> PanelIds() {
  std::vector<int64_t> ids;
  for (const SongListRow& row : PanelList().rows) ids.push_back(row.song.id);
  return ids;
}

// In shuffle the rows are the play order; playing from the panel keeps it.
TEST_F(QueueTest, InShuffleThePanelListsThePlayOrder) {
  SetPlayMode(PlayMode::Shuffle);
  ListSongs(5, 3400);
  DoubleClickRow(1);
  ClickPlaylistIcon();
  ASSERT_TRUE(QueuePanelOpen());
  // The shuffled order differs from run to run, so it is captured here and later checks refer to
  // its places. Only the first place is known beforehand.
  const std::vector<int64_t> order = PanelIds();
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0], 3400) << "the order starts with the song double-clicked";
  EXPECT_EQ(PanelList().marked, 0);

  Press(VK_DOWN);
  const auto started = Run([] { Press(VK_RETURN); });
  EXPECT_EQ(started.opened, std::vector<int64_t>{order[1]});
  EXPECT_EQ(PanelIds(), order) << "playing from the panel keeps the order";
  EXPECT_EQ(PanelList().marked, 1);
  const auto followed = Run([] { OnSongEnded(); });
  EXPECT_EQ(followed.opened, std::vector<int64_t>{order[2]}) << "the order goes on from the song chosen";
  EXPECT_EQ(PanelList().marked, 2);
  SetPlayMode(PlayMode::InOrder);
}

}  // namespace

namespace {

// Finds the list as PanelList does but returns its window, which DragInPanel needs to turn list
// coordinates into screen coordinates. Null when the panel has no list.
HWND PanelListWindow() {
  for (auto& [hwnd, list] : SongLists) {
    if (GetParent(hwnd) == Panel()) return hwnd;
  }
  return nullptr;
}

// Presses on the list at `fromY`, moves and lets go at `toY` (list coordinates).
void DragInPanel(int fromY, int toY) {
  // Keeps the press from pairing with an earlier click as a double click, which could play a row
  // instead of dragging it.
  platform_testing::AdvanceTime(600);
  POINT from = {200, fromY}, to = {200, toY};
  ClientToScreen(PanelListWindow(), &from);
  ClientToScreen(PanelListWindow(), &to);
  platform_testing::MouseDown(from.x, from.y);
  platform_testing::MouseMove(to.x, to.y);
  platform_testing::MouseUp(to.x, to.y);
  platform_testing::PumpMessages();
}

TEST_F(QueueTest, PanelRowsDragToANewPlace) {
  ListSongs(4, 3500);
  DoubleClickRow(2);
  ClickPlaylistIcon();
  ASSERT_TRUE(QueuePanelOpen());
  const int h = SongListRowHeight();
  // From the middle of the fourth row to the middle of the first. 3503 lands on top and pushes the
  // playing 3501 from index 1 to 2, so the mark must move with the song.
  const auto moved = Run([&] { DragInPanel(3 * h + h / 2, h / 2); });
  EXPECT_TRUE(moved.opened.empty()) << "a drag plays nothing";
  EXPECT_EQ(PanelIds(), (std::vector<int64_t>{3503, 3500, 3501, 3502}));
  EXPECT_EQ(CurrentQueuedSong()->id, 3501);
  EXPECT_EQ(PanelList().marked, 2);

  // Twenty row heights is far below the four rows, so 3503 lands last and the first order is back,
  // with 3502 following 3501.
  DragInPanel(h / 2, 20 * h);  // below the last row: to the end
  EXPECT_EQ(PanelIds(), (std::vector<int64_t>{3500, 3501, 3502, 3503}));
  const auto followed = Run([] { OnSongEnded(); });
  EXPECT_EQ(followed.opened, std::vector<int64_t>{3502});
}

}  // namespace

namespace {

// "清空列表" stops nothing: the song plays on, and then nothing follows, or it repeats in 单曲循环.
TEST_F(QueueTest, ClearListLeavesThePlayingSongToEndOrRepeat) {
  struct Case {
    PlayMode mode;
    std::vector<int64_t> followsAtEnd;
  } cases[] = {{PlayMode::InOrder, {}}, {PlayMode::ListLoop, {}}, {PlayMode::SingleLoop, {3601}}};
  for (const Case& c : cases) {
    SetPlayMode(c.mode);
    // Lists and plays the songs again for each mode, because the clear in the round before left
    // the queue empty.
    ListSongs(3, 3600);
    DoubleClickRow(2);
    // The panel stays open from one round to the next, and a click on the icon would then close
    // it.
    if (!QueuePanelOpen()) ClickPlaylistIcon();
    ASSERT_TRUE(QueuePanelOpen());
    RECT panel;
    GetClientRect(Panel(), &panel);
    // The button's place is worked out from the panel's client width; its centre is then converted
    // to screen coordinates for the click.
    const RECT clear = QueueClearButton(panel.right);
    POINT at = {(clear.left + clear.right) / 2, (clear.top + clear.bottom) / 2};
    ClientToScreen(Panel(), &at);
    platform_testing::AdvanceTime(600);
    platform_testing::Click(at.x, at.y);
    platform_testing::PumpMessages();
    EXPECT_TRUE(QueueRecord.songs.empty()) << static_cast<int>(c.mode);
    EXPECT_TRUE(PanelList().rows.empty());
    EXPECT_EQ(PlayerRecord.songId, 3601) << "the song plays on";
    EXPECT_EQ(PlayerRecord.playing, 1);
    // With the queue empty, only SingleLoop opens anything: 3601 again.
    const auto followed = Run([] { OnSongEnded(); });
    EXPECT_EQ(followed.opened, c.followsAtEnd) << static_cast<int>(c.mode);
  }
  // The mode outlives the test, so it is put back for the tests that run after this one.
  SetPlayMode(PlayMode::InOrder);
}

}  // namespace
