// The next queued song prepared before the current one ends, against the
// scripted service with real streams: heard without a start of its own, and
// given up by everything that changes what follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "player/song_opener.h"
#include "player/queue_edit.h"
#include "player/song_lyrics.h"
#include "player/player_record.h"
#include "player/queue_record.h"
#include "queue_fixture.h"

namespace {

using test_fixture::MusicApi;
using test_fixture::QueueTest;

bool Logged(const std::string& command) {
  const std::vector<std::string> log = platform_testing::MciLog();
  return std::find(log.begin(), log.end(), command) != log.end();
}

bool Joined() { return Logged("play next_mp3 notify"); }

// The device knows no follower any more.
bool NoFollowerLeft() {
  char reply[100] = "";
  return mciSendStringA("status next_mp3 length", reply, sizeof reply, nullptr) == MCIERR_INVALID_DEVICE_NAME;
}

// The progress timer's tick, which starts the preparation once the end is near.
void Tick() { platform_testing::AdvanceTime(ProgressTimerPeriodMs); }

class NextSongTest : public QueueTest {
 protected:
  void TearDown() override {
    MusicApi::Get().SetDetailDelay(0);
    QueueTest::TearDown();
  }
  // Songs of two seconds, so the end is always near; row `row` plays.
  static void PlayRow(int row) {
    ListSongs(3, 1300, 2);
    DoubleClickRow(row);
    platform_testing::ClearMciLog();
  }
};

TEST_F(NextSongTest, ThePreparedSongIsHeardWithoutAStartOfItsOwn) {
  MusicApi::Get().SetLyricReply("1301", "{\"lrc\":{\"lyric\":\"[00:00.50]second song\"}}");
  PlayRow(1);
  Tick();
  ASSERT_TRUE(platform_testing::PumpUntil(Joined, 10000)) << "the next song was not joined to the first";
  EXPECT_EQ(PlayerRecord.songId, 1300) << "the player moved on before the song was heard";
  EXPECT_EQ(PlayerRecord.title, "song 1300");

  testing::internal::CaptureStdout();
  ASSERT_TRUE(platform_testing::PumpUntil([] { return PlayerRecord.songId == 1301; }, 10000))
      << "the prepared song was never heard";
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_EQ(trace, "1301\n");
  EXPECT_EQ(PlayerRecord.title, "song 1301");
  EXPECT_EQ(QueueRecord.current, 1);
  EXPECT_EQ(PlayerRecord.playing, 1);
  EXPECT_FALSE(SongStarting());
  EXPECT_NEAR(PlayerRecord.lengthMs, 2000, 60);
  EXPECT_LT(PlayerRecord.positionMs, 1000);
  EXPECT_EQ(Lyrics.songId, 1301);
  EXPECT_EQ(Lyrics.shown, LyricsShown::Synced);
  EXPECT_FALSE(Logged("close now_mp3")) << "the first song's stream was closed: a gap";
  int opens = 0;
  for (const std::string& command : platform_testing::MciLog()) opens += command.rfind("open ", 0) == 0;
  EXPECT_EQ(opens, 1) << "the heard song was opened again";
  EXPECT_TRUE(NoFollowerLeft());

  // The song heard is the device's: its own end starts the last song as any end does.
  ASSERT_TRUE(platform_testing::PumpUntil([] { return PlayerRecord.songId == 1302; }, 10000));
}

// 单曲循环 joins the song to itself: the same stream again, without a start.
TEST_F(NextSongTest, InSingleLoopTheSongFollowsItself) {
  PlayRow(1);
  SetPlayMode(PlayMode::SingleLoop);
  Tick();
  ASSERT_TRUE(platform_testing::PumpUntil(Joined, 10000));
  ASSERT_TRUE(platform_testing::PumpUntil(NoFollowerLeft, 10000)) << "the repeat was never heard";
  PlayerQueryPosition();
  EXPECT_LT(PlayerRecord.positionMs, 1500) << "the device does not answer for the repeat";
  EXPECT_EQ(PlayerRecord.songId, 1300);
  EXPECT_EQ(QueueRecord.current, 0);
  EXPECT_EQ(PlayerRecord.playing, 1);
  EXPECT_FALSE(Logged("close now_mp3"));
  EXPECT_FALSE(Logged("close next_mp3"));
  SetPlayMode(PlayMode::InOrder);
}

// Each action gives the preparation up, the song it chooses starts as a start
// does, and no follower is left to be heard after the song playing.
struct GiveUpCase {
  const char* name;
  int row;  // the row that plays first
  std::function<void()> act;
  int64_t playsThen;  // the song playing after the action
};

TEST_F(NextSongTest, EverythingThatChangesWhatFollowsGivesItUp) {
  const GiveUpCase cases[] = {
      {"next", 1, [] { ClickStripButton(3); }, 1301},
      {"previous", 2, [] { ClickStripButton(1); }, 1300},
      {"a new queue", 1, [] { DoubleClickRow(3); }, 1302},
      {"a seek", 1, [] { PlayerSeek(200); }, 1300},
      {"a mode change", 1, [] { SetPlayMode(PlayMode::SingleLoop); }, 1300},
      {"the next song taken out of the queue", 1, [] { RemoveQueued(1); }, 1300},
  };
  for (const GiveUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetPlayMode(PlayMode::InOrder);
    PlayRow(c.row);
    Tick();
    ASSERT_TRUE(platform_testing::PumpUntil(Joined, 10000));
    c.act();
    WaitForTheStart();
    EXPECT_TRUE(Logged("close next_mp3")) << "the follower was left in the device";
    EXPECT_TRUE(NoFollowerLeft());
    EXPECT_EQ(PlayerRecord.songId, c.playsThen);
  }
  SetPlayMode(PlayMode::InOrder);
}

// A next song that fails or comes too late starts at the end as today.
TEST_F(NextSongTest, ANextSongNotReadyInTimeStartsAtTheEnd) {
  struct Case {
    const char* name;
    std::function<void()> script;
  };
  const Case cases[] = {
      {"its stream fails", [] { MusicApi::Get().SetSong("1301", ""); }},
      {"its detail is slow", [] { MusicApi::Get().SetDetailDelay(3000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayRow(1);
    c.script();
    Tick();
    if (std::string(c.name) == "its stream fails") {
      ASSERT_TRUE(platform_testing::PumpUntil([] { return Logged("close next_mp3"); }, 10000))
          << "a failed next song was not given up";
      Tick();  // not tried again
    }
    ASSERT_TRUE(platform_testing::PumpUntil([] { return PlayerRecord.songId == 1301; }, 10000));
    WaitForTheStart();
    EXPECT_FALSE(Joined());
    EXPECT_TRUE(Logged("close now_mp3")) << "the song did not start as a start does";
    EXPECT_TRUE(NoFollowerLeft());
    MusicApi::Get().SetDetailDelay(0);
    MusicApi::Get().SetSong("1301", test_fixture::ToneMp3(2));
  }
}

// A next song whose stream gives nothing before the current one ends is given
// up at the join as a failed one: the bar shows it failed at once (not the old
// song waiting on a pause button) and the queue moves on a second later.
TEST_F(NextSongTest, ANextSongStalledAtTheJoinFailsThereAndTheQueueMovesOn) {
  PlayRow(1);
  MusicApi::Get().SetSongStalling("1301");
  Tick();
  ASSERT_TRUE(platform_testing::PumpUntil(
      [] {
        const std::vector<std::string> log = platform_testing::MciLog();
        return std::any_of(log.begin(), log.end(), [](const std::string& c) {
          return c.find("id=1301.mp3\" type mpegvideo alias next_mp3") != std::string::npos;
        });
      },
      10000))
      << "the next song was not prepared";
  ASSERT_TRUE(platform_testing::PumpUntil([] { return Player.unplayable == 1; }, 6000))
      << "the stalled song was not given up at the end of the current one";
  EXPECT_EQ(Player.songId, 1301);
  EXPECT_EQ(Player.playing, 0);
  EXPECT_EQ(PlayQueue.current, 1);
  EXPECT_TRUE(NoFollowerLeft());
  ASSERT_TRUE(platform_testing::PumpUntil(
      [] {
        platform_testing::AdvanceTime(200);
        return Player.songId == 1302;
      },
      10000))
      << "the queue did not move on";
  WaitForTheStart();
  EXPECT_EQ(Player.playing, 1);
  MusicApi::Get().ReleaseStalls();
  MusicApi::Get().SetSong("1301", test_fixture::ToneMp3(2));
}

}  // namespace
