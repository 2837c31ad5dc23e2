// Song start against a loopback music API and the real sound device: the
// detail reply read into the now-playing record, the cover kept byte for
// byte, the stream replaced, and what the device reports afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/display_scale.h"
#include "base/window_table.h"
#include "invalidation_log.h"
#include "music_api_fixture.h"
#include "platform/testing/testing.h"
#include "player/cover_image.h"
#include "player/engine.h"
#include "player/song_lyrics.h"
#include "player/player_events.h"
#include "player/start_song.h"
#include "strip_window.h"

namespace {

using test_fixture::MusicApi;
using test_fixture::RedPixelPng;
using test_fixture::Utf8;

std::string OpenCommand(const std::string& id) {
  return "open \"" + MusicApi::Get().Base() + "/song/media/outer/url?id=" + id +
         ".mp3\" type mpegvideo alias now_mp3 notify";
}

// A stream that cannot be opened is not played.
std::vector<std::string> StartCommands(const std::string& id, bool opens = true) {
  std::vector<std::string> commands = {"close now_mp3", OpenCommand(id), "status now_mp3 length",
                                       "status now_mp3 position", "status now_mp3 volume"};
  if (opens) commands.push_back("play now_mp3 notify");
  return commands;
}

class StartSongTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    MusicApi::Get();
    test_fixture::CountingStrip();
  }
  void SetUp() override {
    PlayerPause();
    Player = PlayerState{};
    MusicApi::Get().ClearRequests();
    platform_testing::ClearMciLog();
  }
  void TearDown() override { PlayerPause(); }

  // Starts the song, lets the message loop run until it plays, and returns
  // what it wrote on standard output.
  static std::string Start(int64_t id) {
    testing::internal::CaptureStdout();
    StartSong(id, 0);
    EXPECT_TRUE(platform_testing::PumpUntil([] { return !SongStarting(); }, 20000)) << "song " << id;
    return testing::internal::GetCapturedStdout();
  }
};

// What a detail reply puts into the now-playing record.
TEST_F(StartSongTest, DetailReplyFillsTheNowPlayingRecord) {
  const std::string cover = MusicApi::Get().CoverUrl();
  MusicApi::Get().SetCover(RedPixelPng());
  struct Case {
    const char* what;
    std::string reply;
    std::string title, artist;
    bool cover;
    std::vector<std::string> requests;
  } cases[] = {
      {"full detail, two artists",
       "{\"songs\":[{\"name\":\"" + Utf8(u8"晴天") + "\",\"al\":{\"picUrl\":\"" + cover +
           "\"},\"ar\":[{\"name\":\"" + Utf8(u8"周杰伦") + "\"},{\"name\":\"other\"}]}]}",
       "晴天",
       "周杰伦",
       true,
       {"/song/detail?ids=347", "/cover/1.jpg"}},
      {"no songs", "{\"songs\":[]}", "", "", false, {"/song/detail?ids=347"}},
      {"picUrl a number",
       "{\"songs\":[{\"name\":\"a\",\"al\":{\"picUrl\":5},\"ar\":[{\"name\":\"b\"}]}]}",
       "a",
       "b",
       false,
       {"/song/detail?ids=347"}},
      {"key in another case",
       "{\"songs\":[{\"Name\":\"a\",\"ar\":[{\"name\":\"b\"}]}]}",
       "",
       "b",
       false,
       {"/song/detail?ids=347"}},
      {"first of duplicate keys",
       "{\"songs\":[{\"name\":\"first\",\"name\":\"second\",\"ar\":[\"plain\"]}]}",
       "first",
       "",
       false,
       {"/song/detail?ids=347"}},
      {"not JSON", "<html>busy</html>", "", "", false, {"/song/detail?ids=347"}},
      {"unknown song (404)", "", "", "", false, {"/song/detail?ids=347"}},
  };
  for (const Case& c : cases) {
    MusicApi::Get().SetDetailReply("347", c.reply);
    MusicApi::Get().ClearRequests();
    platform_testing::ClearMciLog();
    Player.title = "old";
    Player.artist = "old";
    Player.cover = DecodeCover(RedPixelPng(), 43);
    EXPECT_EQ(Start(347), "347\n") << c.what;
    EXPECT_EQ(Player.title, c.title) << c.what;
    EXPECT_EQ(Player.artist, c.artist) << c.what;
    // Only the picture scaled to the panel's square is kept.
    const int side = c.cover ? ScaleInt(CoverSide) : 0;
    EXPECT_EQ(Player.cover.width, side) << c.what;
    EXPECT_EQ(Player.cover.height, side) << c.what;
    std::string red;
    for (int i = 0; i < side * side; ++i) red += std::string("\xFF\x00\x00\xFF", 4);
    EXPECT_EQ(Player.cover.pixels, red) << c.what;
    EXPECT_EQ(MusicApi::Get().Requests(), c.requests) << c.what;
    // The stream is replaced whatever the detail gave (this one has none to play).
    EXPECT_EQ(platform_testing::MciLog(), StartCommands("347", false)) << c.what;
    EXPECT_EQ(Player.songId, 347);
  }
}

TEST_F(StartSongTest, IdsBeyond32BitsStayWhole) {
  MusicApi::Get().SetDetailReply("3000000000", "{\"songs\":[{\"name\":\"big\"}]}");
  EXPECT_EQ(Start(3000000000), "3000000000\n");
  EXPECT_EQ(MusicApi::Get().Requests(), std::vector<std::string>{"/song/detail?ids=3000000000"});
  EXPECT_EQ(platform_testing::MciLog(), StartCommands("3000000000", false));
  EXPECT_EQ(Player.title, "big");
}

TEST_F(StartSongTest, OpensThePlayableStreamAndReadsIt) {
  MusicApi::Get().SetDetailReply("21", "{\"songs\":[{\"name\":\"tone\"}]}");
  MusicApi::Get().SetSong("21", test_fixture::ToneMp3(3));
  Player.playing = 1;
  StartSong(21, 0);
  EXPECT_EQ(Player.starting, 1);
  EXPECT_EQ(Player.playing, 1) << "the strip must show the new song as about to play";
  ASSERT_TRUE(platform_testing::PumpUntil([] { return !SongStarting(); }, 20000));
  EXPECT_EQ(Player.playing, 1) << "the song was not played once open";
  EXPECT_NEAR(Player.lengthMs, 3000, 100);
  EXPECT_EQ(Player.totalText, "00:03");
  EXPECT_EQ(Player.positionMs, 0);
  EXPECT_EQ(Player.elapsedText, "00:00");
  EXPECT_GT(VolumeLevel, 0) << "the new stream's volume was not read";

  // The position follows the clock: it moves, and never ahead of the time played.
  const auto played = std::chrono::steady_clock::now();
  PlayerQueryPosition();
  const int64_t start = Player.positionMs;
  EXPECT_TRUE(platform_testing::PumpUntil(
      [] {
        PlayerQueryPosition();
        return Player.positionMs > 500;
      },
      10000))
      << "the song does not play";
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - played);
  EXPECT_LE(Player.positionMs - start, elapsed.count() + 100) << "the position runs ahead of the clock";
}

// A second start closes the first stream before opening its own; the new
// stream does not inherit the muted volume of the previous one.
TEST_F(StartSongTest, SecondSongReplacesAMutedFirst) {
  MusicApi::Get().SetDetailReply("31", "{\"songs\":[{\"name\":\"one\"}]}");
  MusicApi::Get().SetDetailReply("32", "{\"songs\":[{\"name\":\"two\"}]}");
  MusicApi::Get().SetSong("31", test_fixture::ToneMp3(3));
  MusicApi::Get().SetSong("32", test_fixture::ToneMp3(2));
  Start(31);
  PlayerSetVolume(0);
  VolumeLevel = 0;
  ASSERT_EQ(PlayerGetVolume(), 0);

  platform_testing::ClearMciLog();
  Start(32);
  std::vector<std::string> commands = {"Pause now_mp3"};  // the song playing goes quiet at once
  for (const std::string& command : StartCommands("32")) commands.push_back(command);
  EXPECT_EQ(platform_testing::MciLog(), commands);
  EXPECT_NEAR(Player.lengthMs, 2000, 100) << "the second song's stream was not opened";
  EXPECT_GT(VolumeLevel, 0);
  EXPECT_EQ(VolumeLevel, PlayerGetVolume());
}

// A failed detail request must not leave the previous song playing.
TEST_F(StartSongTest, FailedDetailStillStopsThePreviousSong) {
  MusicApi::Get().SetDetailReply("41", "{\"songs\":[{\"name\":\"one\"}]}");
  MusicApi::Get().SetSong("41", test_fixture::ToneMp3(3));
  MusicApi::Get().SetDetailReply("42", "");  // 404, and no stream either
  Start(41);
  ASSERT_NEAR(Player.lengthMs, 3000, 100);

  Start(42);
  EXPECT_EQ(Player.title, "");
  EXPECT_EQ(Player.lengthMs, 0) << "the previous stream is still open";
  EXPECT_EQ(Player.totalText, "00:00");
  EXPECT_EQ(VolumeLevel, 0);
  EXPECT_EQ(Player.playing, 0) << "a song that cannot be opened counts as playing";
  EXPECT_EQ(Player.stopped, 1);
}

// A second double click while a start is in flight gives the first one up,
// whether it waits for its detail or for its stream: only the second song is
// opened to the end and played, and each click leaves its pair of trace lines.
TEST_F(StartSongTest, ANewerStartSupersedesOneInFlight) {
  MusicApi::Get().SetDetailReply("61", "{\"songs\":[{\"name\":\"one\"}]}");
  MusicApi::Get().SetDetailReply("62", "{\"songs\":[{\"name\":\"two\"}]}");
  MusicApi::Get().SetSong("61", test_fixture::ToneMp3(3));
  MusicApi::Get().SetSong("62", test_fixture::ToneMp3(2));
  const std::string firstOpen = OpenCommand("61");
  const struct {
    const char* what;
    std::function<bool()> secondClickWhen;
    std::vector<std::string> commands;
  } cases[] = {
      // No pumping between the two: the first detail reply cannot have come.
      {"during the detail request", nullptr,
       [] {
         std::vector<std::string> commands = {"close now_mp3"};  // the first start's
         for (const std::string& command : StartCommands("62")) commands.push_back(command);
         return commands;
       }()},
      {"while the stream opens",
       [&] {
         const auto& log = platform_testing::MciLog();
         return std::find(log.begin(), log.end(), firstOpen) != log.end();
       },
       [&] {
         std::vector<std::string> commands = {"close now_mp3", firstOpen};
         for (const std::string& command : StartCommands("62")) commands.push_back(command);
         return commands;
       }()},
  };
  for (const auto& c : cases) {
    PlayerPause();
    platform_testing::ClearMciLog();
    testing::internal::CaptureStdout();
    StartSong(61, 1);
    if (c.secondClickWhen) {
      ASSERT_TRUE(platform_testing::PumpUntil(c.secondClickWhen, 10000)) << c.what;
    }
    StartSong(62, 2);
    EXPECT_TRUE(platform_testing::PumpUntil([] { return !SongStarting(); }, 20000)) << c.what;
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 10000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "61\n1:61\n62\n2:62\n") << c.what;
    EXPECT_EQ(platform_testing::MciLog(), c.commands) << c.what;
    EXPECT_EQ(Player.title, "two") << c.what;
    EXPECT_NEAR(Player.lengthMs, 2000, 100) << c.what << ": the first song's stream took over";
    EXPECT_EQ(Player.playing, 1) << c.what;
  }
}

std::string LyricJson(const std::string& text) {
  return "{\"lrc\":{\"lyric\":\"" + text + "\"},\"code\":200}";
}

// The lyrics come beside the start and never hold it up; the reply of a start
// given up, arriving first, is dropped by its old ticket.
TEST_F(StartSongTest, LyricsComeBesideTheStartAndTheNewestWins) {
  for (const char* id : {"501", "502"}) {
    MusicApi::Get().SetDetailReply(id, "{\"songs\":[{\"name\":\"s\",\"ar\":[{\"name\":\"a\"}]}]}");
    MusicApi::Get().SetSong(id, test_fixture::ToneMp3(2));
  }
  MusicApi::Get().SetLyricReply("501", LyricJson("[00:01.00]old song"), 200);
  MusicApi::Get().SetLyricReply("502", LyricJson("[00:01.00]new song\\n[00:02.00]more"), 2500);
  StartSong(501, 0);
  Start(502);
  EXPECT_EQ(Lyrics.songId, 502);
  EXPECT_EQ(Lyrics.shown, LyricsShown::Loading) << "the song waited for its lyrics";
  // The first lyrics taken must be the newer song's.
  ASSERT_TRUE(platform_testing::PumpUntil([] { return Lyrics.shown != LyricsShown::Loading; }, 10000));
  ASSERT_EQ(Lyrics.shown, LyricsShown::Synced);
  ASSERT_EQ(Lyrics.lines.size(), 2u);
  EXPECT_EQ(Lyrics.lines[0].text, "new song");
  EXPECT_EQ(Lyrics.text, "new song\nmore\n");
}

// What the media controls were told, one record per notice.
struct Told {
  int64_t songId;
  std::string title;
  int64_t lengthMs;
  int32_t playing;
};
std::vector<Told>& TellLog() {
  static std::vector<Told> log;
  return log;
}
void RecordTold(bool) { TellLog().push_back({Player.songId, Player.title, Player.lengthMs, Player.playing}); }

// While a song starts, its record is half made (the new id with the old title
// and length); the listener hears the old song go quiet, then nothing until
// the new song's record is whole, even when play/pause is pressed meanwhile.
TEST_F(StartSongTest, TheListenerHearsOnlyWholeRecords) {
  MusicApi::Get().SetDetailReply("71", "{\"songs\":[{\"name\":\"one\"}]}");
  MusicApi::Get().SetDetailReply("72", "{\"songs\":[{\"name\":\"two\"}]}");
  MusicApi::Get().SetSong("71", test_fixture::ToneMp3(3));
  MusicApi::Get().SetSong("72", test_fixture::ToneMp3(2));
  Start(71);
  ASSERT_EQ(Player.playing, 1);
  TellLog().clear();
  SetPlayerListener(RecordTold);
  StartSong(72, 0);
  PlayerTogglePause();
  PlayerTogglePause();
  PlayerSetVolume(500);
  ASSERT_TRUE(platform_testing::PumpUntil([] { return !SongStarting(); }, 20000));
  SetPlayerListener(nullptr);
  ASSERT_EQ(TellLog().size(), 2u) << "the listener was told of a half-made record";
  const Told& quiet = TellLog().front();
  EXPECT_EQ(quiet.songId, 71);
  EXPECT_EQ(quiet.title, "one");
  EXPECT_NEAR(quiet.lengthMs, 3000, 100);
  EXPECT_EQ(quiet.playing, 0) << "the old song goes quiet at once and is told so";
  const Told& whole = TellLog().back();
  EXPECT_EQ(whole.songId, 72);
  EXPECT_EQ(whole.title, "two");
  EXPECT_NEAR(whole.lengthMs, 2000, 100);
  EXPECT_EQ(whole.playing, 1);
}

// The strip repaints as the start begins (the new song about to play); once
// the stream is open the player bar repaints now playing, then the control
// strip, then play settings.
TEST_F(StartSongTest, RepaintsThePlayerBarInOrder) {
  HWND panels[2];
  for (HWND& panel : panels) {
    panel = CreateWindowExA(0, "STATIC", "panel", WS_POPUP | WS_VISIBLE, 0, 400, 50, 50, nullptr, nullptr,
                            nullptr, nullptr);
  }
  const HWND strip = LookupWindow(ControlStripId);
  WindowTable[NowPlayingId] = panels[0];
  WindowTable[PlaySettingsId] = panels[1];
  MusicApi::Get().SetDetailReply("51", "{\"songs\":[{\"name\":\"x\"}]}");
  test_fixture::InvalidatedWindows().clear();
  Start(51);
  EXPECT_EQ(test_fixture::InvalidatedWindows(), (std::vector<HWND>{strip, panels[0], strip, panels[1]}));
  WindowTable.erase(NowPlayingId);
  WindowTable.erase(PlaySettingsId);
  for (HWND panel : panels) DestroyWindow(panel);
}

}  // namespace
