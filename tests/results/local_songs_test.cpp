// Songs the music service on this machine plays from a file here: 下载全部
// passes them over while it downloads the others, and their rows say 本地歌曲.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "player/downloads.h"
#include "results_fixture.h"
#include "service/http.h"
#include "ui/results/results_page.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/tooltip.h"

namespace {

namespace fs = std::filesystem;
using test_fixture::MusicApi;
using test_fixture::ResultsTest;

constexpr int64_t LocalId = 5100, RemoteId = 5101;

// A search reply of the two songs; the first names `localPath`.
std::string Reply(const std::string& localPath) {
  auto song = [](int64_t id, const std::string& extra) {
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"Song " + std::to_string(id) +
           "\",\"artists\":[{\"name\":\"Artist\"}],\"album\":{\"name\":\"Album\"},\"duration\":10000" +
           extra + "}";
  };
  return "{\"result\":{\"songs\":[" + song(LocalId, ",\"localPath\":\"" + localPath + "\"") + "," +
         song(RemoteId, "") + "]}}";
}

class LocalSongsTest : public ResultsTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-local-XXXXXX";
    dir = mkdtemp(pattern);
    fs::create_directories(dir + "/music");
    fs::create_directories(dir + "/downloads");
    setenv("SONABRI_DOWNLOAD_DIR", (dir + "/downloads").c_str(), 1);
    localFile = dir + "/music/Artist - Song.mp3";
    std::ofstream(localFile, std::ios::binary) << test_fixture::ToneMp3(2);
    for (int64_t id : {LocalId, RemoteId})
      MusicApi::Get().SetSong(std::to_string(id), test_fixture::ToneMp3(2));
  }
  void TearDown() override {
    for (int64_t id : {LocalId, RemoteId}) {
      Song song;
      song.id = id;
      RemoveDownloadEntry(song);
    }
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 20000);
    unsetenv("SONABRI_DOWNLOAD_DIR");
    fs::remove_all(dir);
  }

  static bool Settled(int64_t id) {
    Song song;
    song.id = id;
    const DownloadEntry* entry = FindDownload(song);
    return entry && (entry->state == DownloadState::Done || entry->state == DownloadState::Failed);
  }
  // The tooltip of row `number`'s download icon, as the pointer resting on it shows it.
  std::u16string IconTip(int number) {
    ParkMouse();
    HideTooltipIfVisible();
    const int iconX = ColumnWidths[0] + ColumnWidths[1] + ColumnWidths[2] + 7;
    MoveMouseTo(Row(number), iconX, 17);
    MoveMouseTo(Row(number), iconX + 1, 17);
    platform_testing::PumpUntil(
        [] {
          platform_testing::AdvanceTime(100);
          return TooltipVisible();
        },
        20000);
    return TooltipVisible() ? TooltipText : u"(no tooltip)";
  }

  // Pixels of row `number`'s download icon in the local mark's blue.
  static int BluePixels(int number) {
    const int iconX = ColumnWidths[0] + ColumnWidths[1] + ColumnWidths[2];
    int blue = 0;
    for (int x = iconX; x < iconX + 18; ++x) {
      for (int y = 6; y < 28; ++y) {
        const COLORREF c = Pixel(Row(number), x, y);
        blue += GetBValue(c) > 150 && GetBValue(c) > GetRValue(c) + 50 && GetBValue(c) > GetGValue(c) + 20;
      }
    }
    return blue;
  }

  std::string dir, localFile;
};

TEST_F(LocalSongsTest, DownloadAllPassesOverTheLocalServicesOwnSongAndItsRowSaysLocal) {
  MusicApi::Get().SetSearchReply(Reply(localFile));
  SearchAndWait("local");
  ASSERT_EQ(ResultCount, 2);
  ParkMouse();
  const POINT downloadAll = OnScreen(Page(), 300, 85);
  platform_testing::Click(downloadAll.x, downloadAll.y);
  ASSERT_TRUE(platform_testing::PumpUntil([] { return Settled(RemoteId); }, 30000))
      << "the other never downloaded";
  platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 20000);

  EXPECT_EQ(FindDownload(SearchResults[1].song)->state, DownloadState::Done);
  EXPECT_EQ(FindDownload(SearchResults[0].song), nullptr)
      << "the song already on this machine was downloaded";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir + "/downloads"))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);

  EXPECT_EQ(IconTip(1), u"本地歌曲");
  EXPECT_EQ(IconTip(2), u"已下载");
  ParkMouse();
  EXPECT_GT(BluePixels(1), 5) << "the local song's icon is not the drive";
  EXPECT_EQ(BluePixels(2), 0);
  ParkMouse();
  HideTooltipIfVisible();
}

// A path names a local song only from a service on loopback, and only while
// it is a regular file there: otherwise the song downloads as any other.
TEST_F(LocalSongsTest, APathThatIsNotALocalFileOrComesFromAfarIsNoLocalSong) {
  const std::string api = ApiBase;
  const struct {
    const char* what;
    std::string path;
    std::string api;
  } cases[] = {
      {"a missing file", dir + "/music/gone.mp3", api},
      {"a folder", dir + "/music", api},
      {"a relative path", "music/Artist - Song.mp3", api},
      {"a service elsewhere", localFile, "192.0.2.1:" + api.substr(api.rfind(':') + 1)},
  };
  MusicApi::Get().SetSearchReply(Reply(localFile));
  SearchAndWait("local");
  ASSERT_EQ(IconTip(1), u"本地歌曲");
  for (const auto& c : cases) {
    // The reply as the search reads it, from the service the case names.
    ApiBase = c.api;
    FillResults(Reply(c.path));
    ApiBase = api;
    ASSERT_EQ(ResultCount, 2) << c.what;
    EXPECT_EQ(SongLocalFile(SearchResults[0].song), "") << c.what;
    EXPECT_EQ(IconTip(1), u"下载") << c.what;
  }
}

}  // namespace
