// The play queue on the headless display with real streams: the list a row
// was double-clicked in is what previous and next walk through.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <set>

#include "queue_fixture.h"
#include "player/player_record.h"
#include "ui/shell/window_ids.h"

namespace {

using test_fixture::QueueTest;
using Ids = std::vector<int64_t>;

TEST_F(QueueTest, PreviousAndNextWalkTheListAndStopAtItsEnds) {
  ListSongs(3, 1000);
  struct Step {
    const char* what;
    int button;  // 0: double click on row 2
    Ids opened;
    std::string trace;
  } steps[] = {
      {"double click on row 2", 0, {1001}, "1001\n2:1001\n"},
      {"next", 3, {1002}, "1002\n"},
      {"next on the last song", 3, {}, ""},
      {"previous", 1, {1001}, "1001\n"},
      {"previous", 1, {1000}, "1000\n"},
      {"previous on the first song", 1, {}, ""},
  };
  for (const Step& step : steps) {
    const auto started = Run([&] { step.button ? ClickStripButton(step.button) : DoubleClickRow(2); });
    EXPECT_EQ(started.opened, step.opened) << step.what;
    EXPECT_EQ(started.trace, step.trace) << step.what << ": trace lines";
    EXPECT_EQ(PlayerRecord.playing, 1) << step.what;
  }
  EXPECT_EQ(PlayerRecord.songId, 1000);
}

// Two quick clicks on next are two songs on, not a double click lost; the
// second start supersedes the first, which must not end up playing.
TEST_F(QueueTest, QuickClicksOnNextSkipASongEach) {
  ListSongs(4, 1000);
  DoubleClickRow(1);
  const POINT next = OnScreen(LookupWindow(ControlStripId), 89 + 53 * 3 + 15, 15);
  platform_testing::AdvanceTime(600);
  const auto started = Run([&] {
    platform_testing::DoubleClick(next.x, next.y);
    platform_testing::PumpMessages();
  });
  ASSERT_FALSE(started.opened.empty());
  EXPECT_EQ(started.opened.back(), 1002);
  EXPECT_EQ(started.trace, "1001\n1002\n");
  EXPECT_EQ(PlayerRecord.songId, 1002);
  EXPECT_EQ(PlayerRecord.playing, 1);
}

TEST_F(QueueTest, WithoutAQueuePreviousAndNextDoNothing) {
  ListSongs(3, 1000);
  for (int button : {1, 3}) {
    const auto started = Run([&] { ClickStripButton(button); });
    EXPECT_TRUE(platform_testing::MciLog().empty()) << "button " << button;
    EXPECT_EQ(started.trace, "");
  }
  EXPECT_EQ(PlayerRecord.songId, 0);
}

// Previous more than 3 s into a song starts it over instead.
TEST_F(QueueTest, PreviousRestartsASongPlayedForMoreThanThreeSeconds) {
  ListSongs(3, 1000);
  DoubleClickRow(2);
  const std::string restart = "play now_mp3 from 0 to " + std::to_string(PlayerRecord.lengthMs) + " notify";
  struct Case {
    int64_t at;
    bool restarts;
  } cases[] = {{5000, true}, {3600, true}, {1500, false}};
  for (const Case& c : cases) {
    PlayerPlayFrom(c.at);
    const int64_t before = PlayerRecord.songId;
    const auto started = Run([] { ClickStripButton(1); });
    const auto& log = platform_testing::MciLog();
    const bool restarted = std::find(log.begin(), log.end(), restart) != log.end();
    EXPECT_EQ(restarted, c.restarts) << "previous at " << c.at << " ms";
    if (c.restarts) {
      EXPECT_TRUE(started.opened.empty()) << "a restart opens no stream";
      EXPECT_EQ(PlayerRecord.songId, before);
      // Well below where it was, with room for a loaded machine's delay since the restart.
      EXPECT_LT(PlayerRecord.positionMs, c.at - 1000) << "the strip still shows the old position";
    } else {
      EXPECT_EQ(started.opened, Ids{before - 1}) << "previous at " << c.at << " ms";
    }
    EXPECT_EQ(PlayerRecord.playing, 1);
    if (!c.restarts) DoubleClickRow(2);
  }
}

TEST_F(QueueTest, ALaterSearchKeepsTheQueueUntilARowOfItIsDoubleClicked) {
  ListSongs(3, 1000);
  DoubleClickRow(1);
  ListSongs(5, 2000);
  EXPECT_EQ(Run([] { ClickStripButton(3); }).opened, Ids{1001}) << "next after another search";
  EXPECT_EQ(Run([] { ClickStripButton(3); }).opened, Ids{1002});
  EXPECT_EQ(Run([] { ClickStripButton(3); }).opened, Ids{}) << "the old list has three songs";
  DoubleClickRow(3);
  EXPECT_EQ(Run([] { ClickStripButton(3); }).opened, Ids{2003}) << "the new list after its double click";
}

TEST_F(QueueTest, PlayAllStartsTheListFromItsFirstRow) {
  ListSongs(4, 3000);
  // The pill at (28, 68) to (168, 102): its play half, then its "+" half.
  const auto plus = Run([] { ClickPage(28 + 121, 68 + 17); });
  EXPECT_TRUE(plus.opened.empty()) << "the + half must stay without effect";
  const auto all = Run([] { ClickPage(28 + 50, 68 + 17); });
  EXPECT_EQ(all.opened, Ids{3000});
  EXPECT_EQ(all.trace, "3000\n") << "no row was clicked, so no row trace line";
  EXPECT_EQ(PlayerRecord.playing, 1);
  EXPECT_EQ(Run([] { ClickStripButton(3); }).opened, Ids{3001});
}

// The end of a song (the device's notification, not a poll) starts the next
// one as a double click on it would; after the last the player stops at the end.
TEST_F(QueueTest, AnEndedSongStartsTheNextAndTheLastStopsAtItsEnd) {
  ListSongs(2, 1000, 2);
  DoubleClickRow(1);
  PlayerSeek(1500);
  auto started = Run([] {
    ASSERT_TRUE(platform_testing::PumpUntil([] { return PlayerRecord.songId == 1001; }, 5000))
        << "the next song did not start when the first ended";
  });
  EXPECT_EQ(started.opened, Ids{1001});
  EXPECT_EQ(started.trace, "1001\n") << "a song started by the end writes no row line";
  EXPECT_EQ(PlayerRecord.playing, 1);

  PlayerSeek(1500);
  ASSERT_TRUE(platform_testing::PumpUntil([] { return PlayerRecord.playing == 0; }, 5000))
      << "the last song's end did not stop the player";
  EXPECT_EQ(PlayerRecord.songId, 1001);
  EXPECT_EQ(PlayerRecord.elapsedText, PlayerRecord.totalText) << "the times must stay at the end";
  EXPECT_EQ(PlayerRecord.totalText, "00:02");
  // Play again: the last song from its start.
  platform_testing::ClearMciLog();
  ClickStripButton(2);
  EXPECT_EQ(platform_testing::MciLog().front(),
            "play now_mp3 from 0 to " + std::to_string(PlayerRecord.lengthMs) + " notify");
  EXPECT_EQ(PlayerRecord.playing, 1);
}

// Waits until the device's notification that the stream played to its end is
// queued, dispatching only the notifications before it (the seek's superseded play).
bool EndNotifyQueued(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  MSG msg;
  for (;;) {
    if (PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_NOREMOVE) && msg.message == MM_MCINOTIFY) {
      if (msg.wParam == MCI_NOTIFY_SUCCESSFUL) return true;
      PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE);
      DispatchMessageA(&msg);
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The end of the last song in each mode, heard from the device: the loops go
// on (the list from its first song, the single loop with the same song); the
// next button on the last song follows the mode too.
TEST_F(QueueTest, TheEndOfTheLastSongFollowsThePlayMode) {
  ListSongs(2, 1100, 2);
  struct Case {
    PlayMode mode;
    int64_t afterEnd;  // 0: the player stops at the end
    Ids nextOnLast;
  } cases[] = {
      {PlayMode::ListLoop, 1100, {1100}},
      {PlayMode::SingleLoop, 1101, {1100}},
      {PlayMode::Shuffle, 1100, {1100}},
      {PlayMode::InOrder, 0, {}},
  };
  for (const Case& c : cases) {
    SetPlayMode(c.mode);
    DoubleClickRow(2);
    const auto started = Run([&] {
      PlayerSeek(1500);
      // The end is heard as a stop or as the start of the next song; a start then plays.
      ASSERT_TRUE(
          platform_testing::PumpUntil([] { return PlayerRecord.playing == 0 || SongStarting(); }, 5000))
          << "mode " << int(c.mode) << ": the end of the song was not heard";
      if (c.afterEnd != 0) {
        EXPECT_TRUE(
            platform_testing::PumpUntil([] { return !SongStarting() && PlayerRecord.playing == 1; }, 20000));
      }
    });
    if (c.afterEnd == 0) {
      EXPECT_EQ(started.opened, Ids{}) << "in order the last song stops";
      EXPECT_EQ(PlayerRecord.playing, 0);
    } else {
      EXPECT_EQ(started.opened, Ids{c.afterEnd}) << "mode " << int(c.mode);
      EXPECT_EQ(PlayerRecord.playing, 1);
    }
    DoubleClickRow(2);
    MoveMouseTo(LookupWindow(ControlStripId), 89 + 53 * 3 + 15, 15);
    EXPECT_EQ(Run([] { ClickStripButton(3); }).opened, c.nextOnLast)
        << "next on the last, mode " << int(c.mode);
  }
}

// "Play all" in shuffle starts a new order: over a few tries more than one
// song comes first, and each is a listed one.
TEST_F(QueueTest, PlayAllInShuffleStartsAtTheFirstSongOfANewOrder) {
  ListSongs(6, 3100);
  SetPlayMode(PlayMode::Shuffle);
  std::set<int64_t> firsts;
  for (int k = 0; k < 8; ++k) {
    const auto all = Run([] { ClickPage(28 + 50, 68 + 17); });
    ASSERT_EQ(all.opened.size(), 1u);
    EXPECT_GE(all.opened[0], 3100);
    EXPECT_LT(all.opened[0], 3106);
    firsts.insert(all.opened[0]);
  }
  SetPlayMode(PlayMode::InOrder);
  EXPECT_GT(firsts.size(), 1u) << "play all in shuffle always began with the same song";
}

// A seek back while the end's notification is on its way keeps the song.
TEST_F(QueueTest, AnEndHeardAfterASeekBackIsIgnored) {
  ListSongs(2, 1000, 2);
  DoubleClickRow(1);
  PlayerSeek(1900);
  ASSERT_TRUE(EndNotifyQueued(std::chrono::seconds(10))) << "the stream did not end";
  PlayerSeek(0);
  platform_testing::PumpMessages();  // the end is heard now, after the seek
  EXPECT_EQ(PlayerRecord.songId, 1000) << "the stale end of the first song skipped it";
  EXPECT_FALSE(SongStarting()) << "the stale end of the first song started another";
  EXPECT_EQ(PlayerRecord.playing, 1);
}

}  // namespace
