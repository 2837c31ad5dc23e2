// The queue when songs start slowly, fail to open or break off: play/pause and
// previous during a start act on the song being started, a song that cannot
// be opened or whose stream breaks lets the queue go on.
#include <gtest/gtest.h>

#include <algorithm>

#include "queue_fixture.h"
#include "player/player_record.h"
#include "player/queue_record.h"

namespace {

using test_fixture::MusicApi;
using test_fixture::QueueTest;
using test_fixture::ToneMp3;
using Ids = std::vector<int64_t>;

class QueueFaultTest : public QueueTest {
 protected:
  void TearDown() override {
    MusicApi::Get().SetDetailDelay(0);
    QueueTest::TearDown();
  }
  static bool Sent(const std::string& prefix) {
    const auto& log = platform_testing::MciLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
  static std::string DeviceMode() {
    char mode[32] = {};
    mciSendStringA("status now_mp3 mode", mode, sizeof mode, nullptr);
    return mode;
  }
};

// Song 1 is half a second from its end when "next" starts song 2, whose
// detail takes 1.5 s; play/pause pressed meanwhile must not wake song 1, whose
// end would then be taken for song 2's and skip it.
TEST_F(QueueFaultTest, PlayPauseDuringAStartChoosesHowTheNewSongStarts) {
  ListSongs(3, 1000, 2);
  DoubleClickRow(1);
  PlayerSeek(1500);
  MusicApi::Get().SetDetailDelay(1500);
  const auto started = Run([] {
    ClickStripButton(3);
    ASSERT_TRUE(SongStarting());
    EXPECT_EQ(PlayerRecord.playing, 1) << "the strip must show the new song as about to play";
    ClickStripButton(2);
    EXPECT_EQ(PlayerRecord.playing, 0) << "the strip must show the choice at once";
    EXPECT_FALSE(Sent("play ")) << "play/pause during a start reached the device";
  });
  EXPECT_EQ(started.opened, Ids{1001}) << "the start was skipped";
  EXPECT_EQ(PlayerRecord.songId, 1001);
  EXPECT_EQ(PlayerRecord.playing, 0) << "the song started playing though paused during its start";
  EXPECT_FALSE(Sent("play ")) << "the new song was played";
  EXPECT_NE(DeviceMode(), "playing");

  platform_testing::ClearMciLog();
  ClickStripButton(2);
  EXPECT_TRUE(Sent("play now_mp3")) << "play after the start does not play the new song";
  EXPECT_EQ(PlayerRecord.playing, 1);
  EXPECT_EQ(DeviceMode(), "playing");
}

// Previous during a start goes back from the song being started: the old
// song's position (past 3 s) must not turn it into a restart of the old one.
TEST_F(QueueFaultTest, PreviousDuringAStartDoesNotMeasureTheOldSong) {
  ListSongs(3, 1000);
  DoubleClickRow(2);
  PlayerSeek(5000);
  MusicApi::Get().SetDetailDelay(1000);
  const auto started = Run([] {
    ClickStripButton(3);
    ClickStripButton(1);
  });
  EXPECT_FALSE(Sent("play now_mp3 from 0")) << "the old song was started over";
  EXPECT_EQ(started.opened, Ids{1001});
  EXPECT_EQ(PlayerRecord.songId, 1001);
  EXPECT_EQ(QueueRecord.current, 1);
  EXPECT_EQ(PlayerRecord.playing, 1);
}

// A song whose stream cannot be opened shows the empty bar and is not
// playing; a second later the queue goes on. Three failures in a row stop it.
TEST_F(QueueFaultTest, AFailedOpenMovesOnAndThreeInARowGiveUp) {
  struct Case {
    const char* what;
    Ids failing;
    int64_t endsAt;
  } cases[] = {
      {"one song missing", {1001}, 1002},
      {"three missing in a row", {1001, 1002, 1003}, 1003},
  };
  for (const Case& c : cases) {
    ListSongs(5, 1000, 2);
    for (int64_t id : c.failing) MusicApi::Get().SetSong(std::to_string(id), "");
    DoubleClickRow(2);
    for (int64_t failed : c.failing) {
      EXPECT_EQ(PlayerRecord.songId, failed) << c.what;
      EXPECT_EQ(PlayerRecord.playing, 0) << c.what << ": a song that cannot be opened counts as playing";
      EXPECT_EQ(PlayerRecord.stopped, 1) << c.what;
      EXPECT_EQ(PlayerRecord.lengthMs, 0) << c.what;
      EXPECT_EQ(PlayerRecord.totalText, "00:00")
          << c.what << ": the bar shows what an undecodable song shows";
      platform_testing::AdvanceTime(SkipFailedDelayMs - 100);
      EXPECT_EQ(PlayerRecord.songId, failed) << c.what << ": moved on before a second had passed";
      platform_testing::AdvanceTime(100);
      WaitForTheStart();
    }
    EXPECT_EQ(PlayerRecord.songId, c.endsAt) << c.what;
    const bool plays = c.endsAt == 1002;
    EXPECT_EQ(PlayerRecord.playing, plays ? 1 : 0) << c.what;
  }
}

// Song 2's stream breaks off after 40 kB of its 128 kB and the resume gets
// 404: the song ends there and song 3 starts.
TEST_F(QueueFaultTest, AStreamThatBreaksEndsItsSong) {
  ListSongs(3, 1000);
  MusicApi::Get().SetSongBreaking("1001", ToneMp3(8), 40 * 1024);
  DoubleClickRow(2);
  ASSERT_EQ(PlayerRecord.playing, 1);
  EXPECT_TRUE(platform_testing::PumpUntil([] { return PlayerRecord.songId == 1002; }, 20000))
      << "the queue froze on the broken stream";
  WaitForTheStart();
  EXPECT_EQ(PlayerRecord.playing, 1);
}

}  // namespace
