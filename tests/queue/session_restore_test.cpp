// A session brought back on the headless display with real streams: the
// player bar shows the song paused at its place with nothing opened; play
// opens it and resumes there at the slider's volume; a song the service no
// longer has empties the bar and play moves the queue on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/session.h"
#include "player/song_opener.h"
#include "queue_fixture.h"
#include "service/encoding.h"
#include "player/player_events.h"
#include "player/player_record.h"
#include "player/play_queue.h"
#include "player/volume.h"
#include "store/settings_file.h"
#include "ui/shell/window_ids.h"

namespace {

using test_fixture::MusicApi;
using test_fixture::QueueTest;
using test_fixture::Utf8;
using Ids = std::vector<int64_t>;

class SessionRestoreTest : public QueueTest {
 protected:
  void TearDown() override {
    QueueTest::TearDown();
    SetPlayMode(PlayMode::InOrder);
    RestoreVolume(FullVolume, false);
  }

  // Three songs of 8 s, the second current at 3.5 s, as a session file gives them.
  static SessionRecord ThreeSongs(int64_t firstId) {
    SessionRecord s;
    for (int k = 0; k < 3; ++k) {
      Song song;
      song.id = firstId + k;
      song.title = Utf8(u8"夜曲 ") + std::to_string(k + 1);
      song.artists = {Utf8(u8"歌手"), "B"};
      song.durationMs = 8000;
      s.queue.push_back(song);
    }
    s.current = 1;
    s.positionMs = 3500;
    s.lengthMs = 8000;
    s.volume = 400;
    s.mode = PlayMode::ListLoop;
    return s;
  }

  static void Restore(const SessionRecord& s) {
    platform_testing::ClearMciLog();
    RestoredSession = s;
    RestoreSession(LookupWindow(MainWindowId));
    CheckRestoredSong();
  }

  static bool Logged(const std::string& prefix) {
    const auto& log = platform_testing::MciLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
};

TEST_F(SessionRestoreTest, ComesBackPausedAndResumesAtItsPlaceOnPlay) {
  ListSongs(3, 5000);  // the service has them
  MusicApi::Get().SetCover(test_fixture::RedPixelPng());
  MusicApi::Get().SetDetailReply(
      "5001", "{\"songs\":[{\"name\":\"x\",\"al\":{\"picUrl\":\"" + MusicApi::Get().CoverUrl() + "\"}}]}");
  Restore(ThreeSongs(5000));
  EXPECT_EQ(PlayerRecord.songId, 5001);
  EXPECT_EQ(PlayerRecord.title, FromUtf8(Utf8(u8"夜曲 2").c_str()));
  EXPECT_EQ(PlayerRecord.artist, FromUtf8(Utf8(u8"歌手").c_str())) << "the first artist";
  EXPECT_EQ(PlayerRecord.elapsedText, "00:03");
  EXPECT_EQ(PlayerRecord.totalText, "00:08");
  EXPECT_EQ(PlayerRecord.playing, 0);
  EXPECT_EQ(Volume.level, 400);
  EXPECT_EQ(CurrentPlayMode(), PlayMode::ListLoop);
  EXPECT_TRUE(platform_testing::MciLog().empty()) << "a restored song must not open before play";
  ASSERT_TRUE(platform_testing::PumpUntil([] { return !PlayerRecord.cover.pixels.empty(); }, 10000))
      << "the restored song's cover was not fetched";

  const auto started = Run([] { ClickStripButton(2); });
  EXPECT_EQ(started.opened, Ids{5001});
  EXPECT_TRUE(Logged("setaudio now_mp3 volume to 400")) << "the stream must play at the slider's volume";
  EXPECT_TRUE(Logged("play now_mp3 from 3500 ")) << "play must resume at the saved position";
  EXPECT_EQ(PlayerRecord.playing, 1);
  EXPECT_EQ(Volume.level, 400);
  EXPECT_GE(PlayerRecord.positionMs, 3000);
  // The restored queue in its restored mode: next twice loops to the first.
  MoveMouseTo(LookupWindow(ControlStripId), 89 + 53 * 3 + 15, 15);  // off the play button first
  EXPECT_EQ(Run([] { ClickStripButton(3); }).opened, Ids{5002});
  EXPECT_EQ(Run([] { ClickStripButton(3); }).opened, Ids{5000});
}

TEST_F(SessionRestoreTest, AMutedSessionStaysSilentAndTheSpeakerGivesItsLevelBack) {
  ListSongs(3, 5100);
  SessionRecord s = ThreeSongs(5100);
  s.muted = true;
  Restore(s);
  EXPECT_EQ(Volume.level, 0);
  EXPECT_EQ(Volume.saved, 400);
  Run([] { ClickStripButton(2); });
  EXPECT_TRUE(Logged("setaudio now_mp3 volume to 0"));
  ToggleMute();
  EXPECT_EQ(Volume.level, 400);
  EXPECT_TRUE(Logged("setaudio now_mp3 volume to 400"));
}

TEST_F(SessionRestoreTest, ASongTheServiceNoLongerHasEmptiesTheBarAndPlayMovesOn) {
  ListSongs(3, 5200);
  SessionRecord s = ThreeSongs(5200);
  s.queue[1].id = 5299;  // gone from the service
  Restore(s);
  ASSERT_TRUE(platform_testing::PumpUntil([] { return PlayerRecord.title.empty(); }, 10000))
      << "the bar still shows a song the service does not have";
  EXPECT_EQ(PlayerRecord.totalText, "");
  EXPECT_TRUE(platform_testing::MessageBoxes().empty()) << "no dialog for a song that is gone";
  EXPECT_EQ(Run([] { ClickStripButton(2); }).opened, Ids{5202}) << "play moves on to the next song";
  EXPECT_EQ(PlayerRecord.playing, 1);
}

// The session kept while the player runs: a change worth keeping reaches the
// file on its own (written on a work item), and the exit writes the position,
// alone, beside it.
TEST_F(SessionRestoreTest, ChangesReachTheFileAndTheExitKeepsThePosition) {
  char state[] = "/tmp/sonabri-state-XXXXXX";
  ASSERT_NE(mkdtemp(state), nullptr);
  setenv("XDG_STATE_HOME", state, 1);
  LoadSession();
  SubscribePlayer(EventPlayback, NoteSessionChange);
  ListSongs(3, 5300);
  DoubleClickRow(2);
  SetPlayMode(PlayMode::SingleLoop);
  SetVolumeLevel(300);
  const std::string path = SessionPath();
  SessionRecord kept;
  // The write waits a second on the display's clock, then runs on a work item.
  auto keptIs = [&](auto check) {
    platform_testing::AdvanceTime(1100);
    return platform_testing::PumpUntil(
        [&] {
          kept = ReadSessionFile(path);
          return !kept.queue.empty() && check();
        },
        10000);
  };
  ASSERT_TRUE(keptIs([&] { return kept.mode == PlayMode::SingleLoop && kept.volume == 300; }))
      << "mode " << int(kept.mode) << ", volume " << kept.volume;
  ASSERT_EQ(kept.queue.size(), 3u);
  EXPECT_EQ(kept.current, 1);
  EXPECT_EQ(kept.queue[1].id, 5301);

  // Only the position moved: it goes beside the session, whose file is not written again.
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  PlayerSeek(4200);
  SaveSessionNow();
  ASSERT_TRUE(keptIs([&] { return kept.positionMs >= 4200; })) << kept.positionMs;
  EXPECT_LT(kept.positionMs, 8000);
  EXPECT_EQ(kept.lengthMs, PlayerRecord.lengthMs);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the whole session was written for a position";
  EXPECT_EQ(kept.mode, PlayMode::SingleLoop);
  EXPECT_EQ(kept.queue.size(), 3u);
  UnsubscribePlayer(NoteSessionChange);
  std::filesystem::remove_all(state);
}

TEST_F(SessionRestoreTest, AFreshStartLeavesThePlayerAsItWas) {
  Restore(SessionRecord{});
  EXPECT_EQ(CurrentPlayMode(), PlayMode::InOrder);
  EXPECT_FALSE(RestoredSongWaiting());
  EXPECT_TRUE(platform_testing::MciLog().empty());
}

// With playback.restoreSession off the queue and its song stay behind; the
// volume and the mode still come back.
TEST_F(SessionRestoreTest, TheSettingDecidesWhetherTheQueueComesBack) {
  ListSongs(3, 5000);
  const struct {
    bool restore;
    size_t queued;
    int64_t shown;
  } ways[] = {{false, 0, 0}, {true, 3, 5001}};
  for (const auto& way : ways) {
    SetSettingFlag("playback.restoreSession", way.restore);  // no file: held for this run
    Restore(ThreeSongs(5000));
    EXPECT_EQ(PlayQueue.songs.size(), way.queued) << (way.restore ? "restored" : "not restored");
    EXPECT_EQ(PlayerRecord.songId, way.shown) << (way.restore ? "restored" : "not restored");
    EXPECT_EQ(Volume.level, 400) << "the volume comes back either way";
    EXPECT_EQ(CurrentPlayMode(), PlayMode::ListLoop) << "the mode comes back either way";
  }
  SetSettingFlag("playback.restoreSession", true);
}

}  // namespace
