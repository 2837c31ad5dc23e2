// The result rows: numbers, alternating and hover backgrounds, blank leftover
// rows, texts cut with an ellipsis, and the double click that plays a song.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "player/player_commands.h"
#include "player/song_opener.h"
#include "player/player_record.h"
#include "player/play_queue.h"
#include "store/settings_file.h"
#include "reference_text.h"
#include "results_fixture.h"

namespace {

using test_fixture::MusicApi;
using test_fixture::ResultsTest;
using test_fixture::TextLook;
using test_fixture::Utf8;

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF OddRow = RGB(250, 250, 250);
constexpr COLORREF HoveredRow = RGB(242, 242, 243);
constexpr UINT RowTextFlags = DT_SINGLELINE | DT_VCENTER;
constexpr int RowHeight = 34;
// A row's background leaves its last line to the page (Win32's Rectangle
// without an outline stops one pixel short of the right and bottom edges), so
// comparisons with a reference stop one line short.
constexpr int UnfilledLines = 1;

// A spot of the row's background: the empty left margin column.
COLORREF Background(HWND row) { return platform_testing::WindowPixel(row, 5, 5); }

TEST_F(ResultsTest, RowsAlternateAndFollowTheMouse) {
  Search(6);
  ParkMouse();
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(Background(Row(n)), n % 2 == 1 ? OddRow : White) << "row " << n;
  }
  MoveMouseTo(Row(2), 300, 17);
  EXPECT_EQ(Background(Row(2)), HoveredRow);
  MoveMouseTo(Row(3), 300, 17);
  EXPECT_EQ(Background(Row(3)), HoveredRow);
  EXPECT_EQ(Background(Row(2)), White) << "row 2 kept its hover look";
  EXPECT_EQ(SearchResults.at(1).hovered, 0);
  EXPECT_EQ(SearchResults.at(2).hovered, 1);
  ParkMouse();
  EXPECT_EQ(Background(Row(3)), OddRow) << "the page did not end the row's hover look";
}

TEST_F(ResultsTest, NumbersHaveTwoDigits) {
  Search(12);
  ParkMouse();
  struct Case {
    int row;
    const char* text;
  } cases[] = {{1, "01"}, {9, "09"}, {10, "10"}, {11, "11"}};
  for (const Case& c : cases) {
    const TextLook number = {
        c.text,      18, 500, RGB(200, 200, 200), c.row % 2 == 1 ? OddRow : White, {40, 0, 70, RowHeight},
        RowTextFlags};
    EXPECT_EQ(test_fixture::PixelsDifferingFrom(Row(c.row), number, UnfilledLines), 0)
        << "row " << c.row << " does not show " << c.text;
  }
}

TEST_F(ResultsTest, LongTitlesEndInAnEllipsisInsideTheirColumn) {
  const std::string longTitle = Utf8(u8"一首名字非常非常非常非常非常非常非常非常长的歌");
  MusicApi::Get().SetSearchReply(test_fixture::SongsReply(2, 1000, longTitle));
  SearchAndWait("long");
  ParkMouse();
  const std::string ansiTitle = "一首名字非常非常非常非常非常非常非常非常长的歌";
  // The title column starts at 160 and is 205 wide, less the 10-pixel gap.
  const RECT titleRect = {160, 0, 160 + 205 - 10, RowHeight};
  TextLook cut = {
      ansiTitle, 18, 500, RGB(50, 50, 50), OddRow, titleRect, RowTextFlags | DT_END_ELLIPSIS | DT_NOPREFIX};
  EXPECT_EQ(test_fixture::PixelsDifferingFrom(Row(1), cut, UnfilledLines), 0) << "the long title is not cut";
  cut.flags = RowTextFlags | DT_NOPREFIX;
  EXPECT_GT(test_fixture::PixelsDifferingFrom(Row(1), cut, UnfilledLines), 0)
      << "the long title is cut without an ellipsis";
  const TextLook duration = {
      "03:35", 18, 500, RGB(145, 145, 146), OddRow, {635 - 80, 0, 635 - 10, RowHeight}, RowTextFlags};
  EXPECT_EQ(test_fixture::PixelsDifferingFrom(Row(1), duration, UnfilledLines), 0);
  const TextLook popularity = {
      "----------", 18, 500, RGB(50, 50, 50), OddRow, {635, 0, 635 + 130 - 10, RowHeight}, RowTextFlags};
  EXPECT_EQ(test_fixture::PixelsDifferingFrom(Row(1), popularity, UnfilledLines), 0);
}

TEST_F(ResultsTest, RowsLeftFromALongerListAreBlank) {
  Search(12);
  Search(3, 7000);
  ParkMouse();
  for (int n = 4; n <= 12; ++n) {
    ASSERT_TRUE(IsWindow(Row(n)));
    // Near the top: the page cuts row 12 off at half its height.
    for (int x : {5, 50, 200, 600}) {
      EXPECT_EQ(platform_testing::WindowPixel(Row(n), x, 5), White) << "row " << n << " x " << x;
    }
  }
  EXPECT_EQ(Background(Row(3)), OddRow);
  // Hovering a blank row shows nothing either.
  MoveMouseTo(Row(5), 300, 17);
  EXPECT_EQ(Background(Row(5)), White);
  ParkMouse();
}

std::vector<COLORREF> PixelsOf(HWND hwnd, RECT rect) {
  std::vector<COLORREF> pixels;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) pixels.push_back(platform_testing::WindowPixel(hwnd, x, y));
  }
  return pixels;
}

// The heart is read from res/emf relative to the working directory; without
// it the like column stays empty and nothing else of the row changes.
TEST_F(ResultsTest, HeartPictureIsOptional) {
  const std::filesystem::path project = SONABRI_SOURCE_DIR;
  std::filesystem::current_path(project);
  Search(2);
  ParkMouse();
  const RECT heart = {78, 7, 110, 27};
  const RECT rest = {110, 0, 700, RowHeight};
  const std::vector<COLORREF> withHeart = PixelsOf(Row(1), heart);
  const std::vector<COLORREF> restWithHeart = PixelsOf(Row(1), rest);
  EXPECT_NE(std::count(withHeart.begin(), withHeart.end(), OddRow), static_cast<long>(withHeart.size()))
      << "res/emf/heart_grey.emf is not drawn";

  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("sonabri-noheart-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  std::filesystem::current_path(empty);
  InvalidateRect(Row(1), nullptr, TRUE);
  platform_testing::PumpMessages();
  std::filesystem::current_path(project);
  std::filesystem::remove_all(empty);

  const std::vector<COLORREF> withoutHeart = PixelsOf(Row(1), heart);
  EXPECT_EQ(std::count(withoutHeart.begin(), withoutHeart.end(), OddRow),
            static_cast<long>(withoutHeart.size()))
      << "something is drawn in the like column without its picture";
  EXPECT_EQ(PixelsOf(Row(1), rest), restWithHeart);
}

class DoubleClickTest : public ResultsTest {
 protected:
  void SetUp() override {
    MusicApi::Get().SetDetailReply("12345", "{\"songs\":[{\"name\":\"" + Utf8(u8"晴天") +
                                                "\",\"al\":{\"picUrl\":\"" + MusicApi::Get().CoverUrl() +
                                                "\"},\"ar\":[{\"name\":\"" + Utf8(u8"周杰伦") + "\"}]}]}");
    MusicApi::Get().SetCover(std::string("\x89PNG\0\0cover", 11));
    MusicApi::Get().SetSong("12345", test_fixture::ToneMp3(2));
  }
  static void DoubleClickRow(int n) {
    const POINT p = OnScreen(Row(n), 300, 17);
    platform_testing::DoubleClick(p.x, p.y);
    ASSERT_TRUE(platform_testing::PumpUntil([] { return !SongStarting(); }, 20000));
  }
};

TEST_F(DoubleClickTest, PlaysTheRowsSongAndTracesIt) {
  Search(3, 12344);  // row 2 holds song 12345
  ASSERT_EQ(SearchResults.at(1).songId, 12345);
  MusicApi::Get().ClearRequests();
  platform_testing::ClearMciLog();
  testing::internal::CaptureStdout();
  DoubleClickRow(2);
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(out, "12345\n2:12345\n");
  EXPECT_EQ(MusicApi::Get().Requests(), (std::vector<std::string>{"/song/detail?ids=12345", "/cover/1.jpg"}));
  const std::string open = "open \"" + MusicApi::Get().Base() +
                           "/song/media/outer/url?id=12345.mp3\" type mpegvideo alias now_mp3 notify";
  // The player bar's repaints may ask the device more afterwards.
  const std::vector<std::string> expected = {"close now_mp3",
                                             open,
                                             "status now_mp3 length",
                                             "status now_mp3 position",
                                             "setaudio now_mp3 volume to 1000",
                                             "play now_mp3 notify"};
  const std::vector<std::string>& log = platform_testing::MciLog();
  ASSERT_GE(log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + expected.size()), expected);
  EXPECT_EQ(PlayerRecord.playing, 1);
  EXPECT_EQ(PlayerRecord.title, "晴天");
  EXPECT_EQ(PlayerRecord.artist, "周杰伦");
  EXPECT_NEAR(PlayerRecord.lengthMs, 2000, 100) << "the stream of the song was not opened";
  PlayerPause();
}

// A double click makes the listed songs the queue; with playback.doubleClickReplaces
// off it keeps the queue and plays the song from its end instead.
TEST_F(DoubleClickTest, TheSettingChoosesBetweenReplacingAndAppending) {
  const struct {
    bool replaces;
    std::vector<int64_t> queue;
    int32_t current;
  } ways[] = {{true, {12344, 12345, 12346}, 1}, {false, {20000, 20001, 12345}, 2}};
  for (const auto& way : ways) {
    Search(2, 20000);
    DoubleClickRow(1);  // the queue is the first search's two songs
    SetSettingFlag("playback.doubleClickReplaces", way.replaces);  // no file: held for this run
    Search(3, 12344);
    DoubleClickRow(2);
    std::vector<int64_t> ids;
    for (const Song& song : PlayQueue.songs) ids.push_back(song.id);
    EXPECT_EQ(ids, way.queue) << (way.replaces ? "replacing" : "appending");
    EXPECT_EQ(PlayQueue.current, way.current);
    EXPECT_EQ(PlayerRecord.songId, 12345) << "the double-clicked song did not start";
    PlayerPause();
  }
  SetSettingFlag("playback.doubleClickReplaces", true);
}

// Scrolled to the bottom of the smallest window, row 12 sits higher on the page.
TEST_F(DoubleClickTest, AScrolledRowPlaysItsOwnSong) {
  Search(12, 12334);  // row 12 holds song 12345
  const POINT over = OnScreen(Row(5), 300, 17);
  platform_testing::Wheel(over.x, over.y, -WHEEL_DELTA);
  RECT page;
  GetClientRect(Page(), &page);
  POINT bottom = {0, RowHeight};  // row 12's bottom on the page
  for (int i = 0; i < 200; ++i) {
    bottom = {0, RowHeight};
    ClientToScreen(Row(12), &bottom);
    ScreenToClient(Page(), &bottom);
    if (bottom.y <= page.bottom) break;
    platform_testing::AdvanceTime(15);
  }
  ASSERT_LE(bottom.y, page.bottom) << "row 12 never came into view";
  testing::internal::CaptureStdout();
  DoubleClickRow(12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "12345\n12:12345\n");
  EXPECT_EQ(PlayerRecord.title, "晴天");
  PlayerPause();
}

TEST_F(DoubleClickTest, ABlankRowStartsNothing) {
  Search(12, 12340);
  Search(3, 9000);
  MusicApi::Get().ClearRequests();
  platform_testing::ClearMciLog();
  testing::internal::CaptureStdout();
  DoubleClickRow(6);  // row 6 still holds song 12345 from the longer list
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(platform_testing::MciLog().empty());
  EXPECT_TRUE(MusicApi::Get().Requests().empty());
}

// Ids beyond 64 signed bits would go out negative; such a row, like one
// without an id, names no song.
TEST_F(DoubleClickTest, ARowWithoutAUsableIdStartsNothing) {
  MusicApi::Get().SetSearchReply(R"({"result":{"songs":[{"id":9223372036854775808,"name":"a"},)"
                                 R"({"id":18446744073709551615,"name":"b"},{"name":"c"}]}})");
  SearchAndWait("love");
  ASSERT_EQ(ResultCount, 3);
  for (int n : {1, 2, 3}) {
    MusicApi::Get().ClearRequests();
    platform_testing::ClearMciLog();
    testing::internal::CaptureStdout();
    DoubleClickRow(n);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "row " << n;
    EXPECT_TRUE(platform_testing::MciLog().empty()) << "row " << n;
    EXPECT_TRUE(MusicApi::Get().Requests().empty()) << "row " << n;
  }
}

}  // namespace
