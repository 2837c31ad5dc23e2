// Song start against a loopback music API and the real sound device: the
// detail reply read into the now-playing record, the cover kept byte for
// byte, the stream replaced, and what the device reports afterwards.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/window_table.h"
#include "invalidation_log.h"
#include "music_api_fixture.h"
#include "platform/testing/testing.h"
#include "player/engine.h"
#include "player/start_song.h"
#include "strip_window.h"

namespace {

using test_fixture::MusicApi;
using test_fixture::Utf8;

std::string OpenCommand(const std::string& id) {
  return "open \"" + MusicApi::Get().Base() + "/song/media/outer/url?id=" + id +
         ".mp3\" type mpegvideo alias now_mp3";
}

std::vector<std::string> StartCommands(const std::string& id) {
  return {"close now_mp3", OpenCommand(id), "status now_mp3 length", "status now_mp3 position",
          "status now_mp3 volume"};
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

  // Starts the song and returns what it wrote on standard output.
  static std::string Start(int64_t id) {
    testing::internal::CaptureStdout();
    StartSong(id);
    return testing::internal::GetCapturedStdout();
  }
};

// What a detail reply puts into the now-playing record.
TEST_F(StartSongTest, DetailReplyFillsTheNowPlayingRecord) {
  const std::string cover = MusicApi::Get().CoverUrl();
  const std::string coverBytes("\xFF\xD8\0\0picture\0end", 16);
  MusicApi::Get().SetCover(coverBytes);
  struct Case {
    const char* what;
    std::string reply;
    std::string title, artist, coverData;
    std::vector<std::string> requests;
  } cases[] = {
      {"full detail, two artists",
       "{\"songs\":[{\"name\":\"" + Utf8(u8"晴天") + "\",\"al\":{\"picUrl\":\"" + cover +
           "\"},\"ar\":[{\"name\":\"" + Utf8(u8"周杰伦") + "\"},{\"name\":\"other\"}]}]}",
       "晴天", "周杰伦", coverBytes, {"/song/detail?ids=347", "/cover/1.jpg"}},
      {"no songs", "{\"songs\":[]}", "", "", "", {"/song/detail?ids=347"}},
      {"picUrl a number",
       "{\"songs\":[{\"name\":\"a\",\"al\":{\"picUrl\":5},\"ar\":[{\"name\":\"b\"}]}]}", "a", "b",
       "", {"/song/detail?ids=347"}},
      {"key in another case", "{\"songs\":[{\"Name\":\"a\",\"ar\":[{\"name\":\"b\"}]}]}", "", "b",
       "", {"/song/detail?ids=347"}},
      {"first of duplicate keys",
       "{\"songs\":[{\"name\":\"first\",\"name\":\"second\",\"ar\":[\"plain\"]}]}", "first", "", "",
       {"/song/detail?ids=347"}},
      {"not JSON", "<html>busy</html>", "", "", "", {"/song/detail?ids=347"}},
      {"unknown song (404)", "", "", "", "", {"/song/detail?ids=347"}},
  };
  for (const Case& c : cases) {
    MusicApi::Get().SetDetailReply("347", c.reply);
    MusicApi::Get().ClearRequests();
    platform_testing::ClearMciLog();
    Player.title = "old";
    Player.artist = "old";
    Player.coverData = "old";
    EXPECT_EQ(Start(347), "347\n") << c.what;
    EXPECT_EQ(Player.title, c.title) << c.what;
    EXPECT_EQ(Player.artist, c.artist) << c.what;
    EXPECT_EQ(Player.coverData, c.coverData) << c.what;
    EXPECT_EQ(MusicApi::Get().Requests(), c.requests) << c.what;
    // The stream is replaced whatever the detail gave.
    EXPECT_EQ(platform_testing::MciLog(), StartCommands("347")) << c.what;
    EXPECT_EQ(Player.songId, 347);
  }
}

TEST_F(StartSongTest, IdsBeyond32BitsStayWhole) {
  MusicApi::Get().SetDetailReply("3000000000", "{\"songs\":[{\"name\":\"big\"}]}");
  EXPECT_EQ(Start(3000000000), "3000000000\n");
  EXPECT_EQ(MusicApi::Get().Requests(), std::vector<std::string>{"/song/detail?ids=3000000000"});
  EXPECT_EQ(platform_testing::MciLog(), StartCommands("3000000000"));
  EXPECT_EQ(Player.title, "big");
}

TEST_F(StartSongTest, OpensThePlayableStreamAndReadsIt) {
  MusicApi::Get().SetDetailReply("21", "{\"songs\":[{\"name\":\"tone\"}]}");
  MusicApi::Get().SetSong("21", test_fixture::ToneMp3(3));
  Player.playing = 1;
  Start(21);
  EXPECT_EQ(Player.playing, 0) << "a start must leave playing to the caller";
  EXPECT_NEAR(Player.lengthMs, 3000, 100);
  EXPECT_EQ(Player.totalText, "00:03");
  EXPECT_EQ(Player.positionMs, 0);
  EXPECT_EQ(Player.elapsedText, "00:00");
  EXPECT_GT(VolumeLevel, 0) << "the new stream's volume was not read";

  PlayerPlay();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  PlayerQueryPosition();
  EXPECT_GT(Player.positionMs, 500) << "the song does not play";
  EXPECT_LT(Player.positionMs, 3000);
}

// A second start closes the first stream before opening its own; the new
// stream does not inherit the muted volume of the previous one.
TEST_F(StartSongTest, SecondSongReplacesAMutedFirst) {
  MusicApi::Get().SetDetailReply("31", "{\"songs\":[{\"name\":\"one\"}]}");
  MusicApi::Get().SetDetailReply("32", "{\"songs\":[{\"name\":\"two\"}]}");
  MusicApi::Get().SetSong("31", test_fixture::ToneMp3(3));
  MusicApi::Get().SetSong("32", test_fixture::ToneMp3(2));
  Start(31);
  PlayerPlay();
  PlayerSetVolume(0);
  VolumeLevel = 0;
  ASSERT_EQ(PlayerGetVolume(), 0);

  platform_testing::ClearMciLog();
  Start(32);
  EXPECT_EQ(platform_testing::MciLog(), StartCommands("32"));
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
  PlayerPlay();
  ASSERT_NEAR(Player.lengthMs, 3000, 100);

  Start(42);
  EXPECT_EQ(Player.title, "");
  EXPECT_EQ(Player.lengthMs, 0) << "the previous stream is still open";
  EXPECT_EQ(Player.totalText, "00:00");
  EXPECT_EQ(VolumeLevel, 0);
  platform_testing::ClearMciLog();
  PlayerPlay();  // fails on the device, but the engine still counts as playing
  EXPECT_EQ(Player.playing, 1);
}

// The player bar repaints now playing, then the control strip, then play settings.
TEST_F(StartSongTest, RepaintsThePlayerBarInOrder) {
  HWND panels[2];
  for (HWND& panel : panels) {
    panel = CreateWindowExA(0, "STATIC", "panel", WS_POPUP | WS_VISIBLE, 0, 400, 50, 50, nullptr,
                            nullptr, nullptr, nullptr);
  }
  const HWND strip = LookupWindow(ControlStripId);
  WindowTable[NowPlayingId] = panels[0];
  WindowTable[PlaySettingsId] = panels[1];
  MusicApi::Get().SetDetailReply("51", "{\"songs\":[{\"name\":\"x\"}]}");
  test_fixture::InvalidatedWindows().clear();
  Start(51);
  EXPECT_EQ(test_fixture::InvalidatedWindows(), (std::vector<HWND>{panels[0], strip, panels[1]}));
  WindowTable.erase(NowPlayingId);
  WindowTable.erase(PlaySettingsId);
  for (HWND panel : panels) DestroyWindow(panel);
}

}  // namespace
