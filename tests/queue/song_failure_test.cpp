// A song that cannot be played: the player bar and the mini player say why in
// a short grey line while the queue moves on, and the line goes after its
// time; every view then shows the one song the player holds, even after a
// restored queue whose songs all failed.
#include <gtest/gtest.h>

#include "app/session.h"
#include "base/app_messages.h"
#include "base/app_identity.h"
#include "desktop/media_snapshot.h"
#include "mini/mini_fixture.h"
#include "player/player_record.h"
#include "queue_fixture.h"
#include "service/encoding.h"
#include "ui/desklyrics/desk_lyrics.h"
#include "ui/mini/mini_paint.h"
#include "ui/shell/failure_line.h"

namespace {

using test_fixture::MusicApi;
using test_fixture::QueueTest;
using test_fixture::Utf8;

constexpr COLORREF White = RGB(255, 255, 255);

int InkIn(HWND window, const RECT& box) {
  int ink = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) ink += platform_testing::WindowPixel(window, x, y) != White;
  }
  return ink;
}

class SongFailureTest : public QueueTest {
 protected:
  void TearDown() override {
    if (MiniModeOn()) SendMessageA(LookupWindow(MainWindowId), WM_TOGGLE_MINI_MODE, 0, 0);
    ShowDeskLyrics(false);
    EndFailureNotice();
    QueueTest::TearDown();
  }

  // The songs listed again, with no artist to share the line's place.
  static void ListedWithoutArtist(int count, int64_t firstId) {
    std::string songs;
    for (int k = 0; k < count; ++k) {
      if (k > 0) songs += ",";
      songs += "{\"id\":" + std::to_string(firstId + k) + ",\"name\":\"s\",\"duration\":8000}";
    }
    MusicApi::Get().SetSearchReply("{\"result\":{\"songs\":[" + songs + "]}}");
    SearchAndWait("love");
  }

  // The line takes the artist's place, and these songs have no artist.
  static int LineInk(bool mini) {
    platform_testing::PumpMessages();
    if (mini) return InkIn(mini_test::Mini(), MiniArtistRect());
    return InkIn(LookupWindow(NowPlayingId), RECT{49, 23, 201, 38});
  }
};

TEST_F(SongFailureTest, TheBarSaysWhyWhileTheQueueMovesOnAndTheLineGoes) {
  struct Case {
    const char* what;
    bool detail;        // the service still knows the song
    std::string bytes;  // what its stream sends
    const char* line;
    bool mini;
    bool unreachable = false;  // the service does not answer while the song starts
  } cases[] = {
      {"gone from the service, player bar", false, "", "无法播放：文件不存在", false},
      {"gone from the service, mini player", false, "", "无法播放：文件不存在", true},
      {"not audio at all, player bar", true, std::string(64 * 1024, 'x'), "无法播放：格式不支持", false},
      {"the service does not answer, mini player", true, "", "无法播放：无法连接", true, true},
  };
  for (const Case& c : cases) {
    ListSongs(3, 7000);
    ListedWithoutArtist(3, 7000);
    MusicApi::Get().SetDetailReply("7001", c.detail ? "{\"songs\":[{\"name\":\"song 7001\"}]}" : "");
    MusicApi::Get().SetSong("7001", c.bytes);
    DoubleClickRow(1);
    if (c.mini) SendMessageA(LookupWindow(MainWindowId), WM_TOGGLE_MINI_MODE, 0, 0);
    ASSERT_EQ(MiniModeOn(), c.mini) << c.what;
    EXPECT_EQ(LineInk(c.mini), 0) << c.what << ": a line before anything failed";
    const std::string service = ApiBase;
    if (c.unreachable) ApiBase = "127.0.0.1:1";  // nothing listens there
    PlayNextSong();
    WaitForTheStart();
    ApiBase = service;
    ASSERT_EQ(Player.songId, 7001) << c.what;
    EXPECT_EQ(Player.playing, 0) << c.what;
    EXPECT_EQ(FailureLine(), c.line) << c.what;
    EXPECT_GT(LineInk(c.mini), 20) << c.what << ": the line is not drawn";

    platform_testing::AdvanceTime(SkipFailedDelayMs);
    WaitForTheStart();
    EXPECT_EQ(Player.songId, 7002) << c.what << ": the queue did not move on";
    EXPECT_EQ(Player.playing, 1) << c.what;
    EXPECT_EQ(FailureLine(), c.line) << c.what << ": the line went with the song";
    EXPECT_GT(LineInk(c.mini), 20) << c.what;

    platform_testing::AdvanceTime(FailureNoticeMs - SkipFailedDelayMs);
    EXPECT_EQ(FailureLine(), "") << c.what << ": the line stays after its time";
    EXPECT_EQ(LineInk(c.mini), 0) << c.what << ": the line is still drawn after its time";
    if (c.mini) SendMessageA(LookupWindow(MainWindowId), WM_TOGGLE_MINI_MODE, 0, 0);
    PlayerPause();
  }
}

class StoriesTest : public SongFailureTest {
 protected:
  // The footer's title, the media controls' metadata and the desktop lyrics'
  // line against the player's song.
  static void ExpectViewsAgree(const std::string& when) {
    platform_testing::PumpMessages();
    const Song& song = Player.song;
    const std::string title = FromUtf8(song.title.c_str());
    EXPECT_EQ(Player.title, title) << when << ": the player bar";
    const int ink = InkIn(LookupWindow(NowPlayingId), RECT{49, 3, 180, 21});
    EXPECT_EQ(ink > 0, !title.empty())
        << when << ": the player bar's title row has " << ink << " pixels of ink";
    const MediaSnapshot media = TakeMediaSnapshot();
    EXPECT_EQ(media.songId, song.id) << when << ": MPRIS";
    EXPECT_EQ(media.title, song.id != 0 ? song.title : "") << when << ": MPRIS";
    const bool none = song.id == 0 || title.empty();
    EXPECT_EQ(DeskLyricsShown().line, none ? std::string(AppTitle) : title) << when << ": the desktop lyrics";
  }
};

// A session whose queue the service no longer has, or whose files are gone
// while the service still knows the songs (another folder): restored, played,
// each song failing in turn until the queue gives up.
TEST_F(StoriesTest, ARestoredQueueThatFailsTellsOneStory) {
  struct Case {
    const char* what;
    bool details;
  } cases[] = {{"the service lost them", false}, {"the files are gone", true}};
  int64_t first = 7100;
  for (const Case& c : cases) {
    SessionRecord s;
    for (int k = 0; k < 3; ++k) {
      Song song;
      song.id = first + k;
      song.title = Utf8(k == 1 ? u8"夜曲" : u8"夏夜的风");
      song.artists = {Utf8(u8"歌手")};
      s.queue.push_back(song);
      const std::string id = std::to_string(song.id);
      MusicApi::Get().SetDetailReply(id, c.details ? "{\"songs\":[{\"name\":\"song " + id + "\"}]}" : "");
      MusicApi::Get().SetSong(id, "");
    }
    s.current = 1;
    s.mode = PlayMode::ListLoop;
    RestoredSession = s;
    RestoreSession(LookupWindow(MainWindowId));
    ShowDeskLyrics(true);
    CheckRestoredSong();
    ASSERT_TRUE(platform_testing::PumpUntil([] { return RestoredSongWaiting() && !SongStarting(); }, 10000));
    platform_testing::PumpUntil([] { return false; }, 300);  // the restored song's detail
    ExpectViewsAgree(std::string(c.what) + ", restored");

    Run([] { ClickStripButton(2); });
    ExpectViewsAgree(std::string(c.what) + ", the first failure");
    for (int k = 0; k < 2; ++k) {
      platform_testing::AdvanceTime(SkipFailedDelayMs);
      WaitForTheStart();
      ExpectViewsAgree(std::string(c.what) + ", failure " + std::to_string(k + 2));
    }
    EXPECT_EQ(Player.playing, 0) << c.what;
    ShowDeskLyrics(false);
    first += 100;
  }
}

}  // namespace
