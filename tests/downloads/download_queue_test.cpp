// The download queue on the GUI thread against a loopback service: two at a
// time, finished ones kept and not fetched again, a reason and a retry for a
// failed one, a cancel that removes the partial file, pending ones resumed
// after a restart; and a downloaded song played from its file with no request
// first, or from the stream once its file is gone.
#include "player/downloads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/window_table.h"
#include "platform/testing/testing.h"
#include "player/download_names.h"
#include "player/download_tags.h"
#include "player/player_commands.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "player/queue_edit.h"
#include "player/song_opener.h"
#include "service/http.h"
#include "tests/downloads/download_server.h"
#include "ui/shell/download_glyph.h"
#include "ui/shell/song_list.h"
#include "player/player_record.h"

namespace fs = std::filesystem;
using namespace download_test;

namespace {

// One service for the process: the media address is read once.
DownloadServer& Server() {
  static DownloadServer* server = [] {
    auto* made = new DownloadServer;
    setenv("SONABRI_MEDIA_BASE", ("http://" + made->Host()).c_str(), 1);
    if (!std::getenv("SONABRI_AUDIO_SINK")) setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
    ApiBase = made->Host();
    return made;
  }();
  return *server;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The first open of the sound device that names `alias`.
std::string OpenCommand(const std::string& alias = "now_mp3") {
  for (const std::string& command : platform_testing::MciLog()) {
    if (command.rfind("open ", 0) == 0 && command.find(" alias " + alias) != std::string::npos)
      return command;
  }
  return "";
}

Song Listed(int64_t id) {
  Song song;
  song.id = id;
  song.title = "Listed";
  song.artists = {"Artist"};
  song.album = "Album";
  song.durationMs = 10000;
  return song;
}

class DownloadQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Server();
    platform_testing::Reset();
    char pattern[] = "/tmp/sonabri-dlq-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    fs::create_directories(dir + "/config");
    std::ofstream(dir + "/config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Songs\"\n";
    unsetenv("SONABRI_MIN_FREE_MB");
    unsetenv("SONABRI_DOWNLOAD_DIR");
    folder = dir + "/Songs/Sonabri";
    OpenMyMusic();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "DownloadReplies";
    RegisterClassExA(&wc);
    StartPlayer();
    OpenDownloads();
  }
  void TearDown() override {
    for (const DownloadEntry& entry : std::vector<DownloadEntry>(Downloads)) RemoveDownloadEntry(entry.song);
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 20000);
    PlayerPause();
    CloseUserStore(MyMusicStore);
    fs::remove_all(dir);
  }

  static bool AllSettled() {
    for (const DownloadEntry& entry : Downloads) {
      if (entry.state == DownloadState::Queued || entry.state == DownloadState::Running) return false;
    }
    return true;
  }
  static DownloadState StateOf(int64_t id) {
    const DownloadEntry* entry = FindDownload(Listed(id));
    return entry ? entry->state : DownloadState::Queued;
  }
  std::vector<std::string> Parts() const {
    std::vector<std::string> parts;
    if (!fs::exists(folder)) return parts;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".part") parts.push_back(entry.path().string());
    }
    return parts;
  }

  std::string dir, folder;
};

TEST_F(DownloadQueueTest, TwoRunAtOnceAndEveryOneFinishesIntoTheStore) {
  std::vector<Song> songs;
  for (int64_t id = Slow; id < Slow + 5; ++id) songs.push_back(Listed(id));
  QueueDownloads(songs);
  int mostRunning = 0;
  ASSERT_TRUE(platform_testing::PumpUntil(
      [&] {
        int running = 0;
        for (const DownloadEntry& entry : Downloads) running += entry.state == DownloadState::Running;
        mostRunning = std::max(mostRunning, running);
        return AllSettled();
      },
      60000));
  EXPECT_EQ(mostRunning, DownloadsAtOnce);
  EXPECT_EQ(Server().MostAtOnce(), DownloadsAtOnce);
  const std::vector<StoredDownload> stored = StoredDownloads(MyMusicStore, Downloads[0].song.service);
  ASSERT_EQ(stored.size(), 5u);
  for (const StoredDownload& download : stored) {
    EXPECT_EQ(download.state, StoredDownloadState::Done) << download.song.id << " fault " << download.fault;
    EXPECT_EQ(download.path, folder + "/Artist - Title " + std::to_string(download.song.id) + ".mp3");
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(download.path)), download.size);
  }
  // The next start lists them again as they were.
  OpenDownloads();
  ASSERT_EQ(Downloads.size(), 5u);
  EXPECT_EQ(Downloads[0].song.title, "Title 20");
  EXPECT_TRUE(Parts().empty());
}

TEST_F(DownloadQueueTest, ADownloadedSongIsNotFetchedAgainUnlessItsFileWentAway) {
  QueueDownload(Listed(Whole));
  ASSERT_TRUE(platform_testing::PumpUntil(AllSettled, 20000));
  ASSERT_EQ(StateOf(Whole), DownloadState::Done);
  const std::string path = DownloadedFile(Listed(Whole));
  ASSERT_FALSE(path.empty());
  const int requests = Server().Requests();
  QueueDownload(Listed(Whole));
  EXPECT_TRUE(AllSettled());
  EXPECT_EQ(Server().Requests(), requests);

  fs::remove(path);
  EXPECT_EQ(DownloadedFile(Listed(Whole)), "");
  QueueDownload(Listed(Whole));
  ASSERT_TRUE(platform_testing::PumpUntil(AllSettled, 20000));
  EXPECT_EQ(Server().Requests(), requests + 1);
  EXPECT_EQ(DownloadedFile(Listed(Whole)), path);
}

// A full disk (less free than SONABRI_MIN_FREE_MB) shows its reason; once room is
// made, 重试 finishes it, and so does asking for the song again (its row's icon, 下载全部).
// A floor of more bytes than int64 holds is still a floor no disk meets.
TEST_F(DownloadQueueTest, AFailedDownloadShowsItsReasonAndARetryFinishesIt) {
  const struct {
    const char* what;
    void (*retry)(const Song&);
    const char* floorMb;
  } ways[] = {{"重试", RetryDownload, "100000000000"},
              {"asked again", QueueDownload, "100000000000"},
              {"重试 after an int64 floor", RetryDownload, "9223372036854775807"},
              {"asked again after a floor past int64", QueueDownload, "99999999999999999999"}};
  for (const auto& way : ways) {
    setenv("SONABRI_MIN_FREE_MB", way.floorMb, 1);
    QueueDownload(Listed(Whole));
    ASSERT_TRUE(platform_testing::PumpUntil(AllSettled, 20000));
    ASSERT_EQ(StateOf(Whole), DownloadState::Failed);
    EXPECT_STREQ(DownloadFaultText(FindDownload(Listed(Whole))->fault), "磁盘已满");
    EXPECT_EQ(StoredDownloads(MyMusicStore, Downloads[0].song.service)[0].state, StoredDownloadState::Failed);
    EXPECT_TRUE(Parts().empty());
    EXPECT_FALSE(fs::exists(folder) && !fs::is_empty(folder));

    unsetenv("SONABRI_MIN_FREE_MB");
    way.retry(Listed(Whole));
    ASSERT_TRUE(platform_testing::PumpUntil(AllSettled, 20000)) << way.what;
    ASSERT_EQ(StateOf(Whole), DownloadState::Done) << way.what;
    EXPECT_EQ(FindDownload(Listed(Whole))->fault, DownloadFault::None) << way.what;
    fs::remove(DownloadedFile(Listed(Whole)));
    RemoveDownloadEntry(Listed(Whole));
  }
}

TEST_F(DownloadQueueTest, ACancelStopsTheTransferAndRemovesThePartialFile) {
  QueueDownload(Listed(Stalled));
  ASSERT_TRUE(platform_testing::PumpUntil(
      [] { return StateOf(Stalled) == DownloadState::Running && FindDownload(Listed(Stalled))->size > 0; },
      20000));
  ASSERT_EQ(Parts().size(), 1u);
  RemoveDownloadEntry(Listed(Stalled));
  EXPECT_EQ(FindDownload(Listed(Stalled)), nullptr);
  EXPECT_TRUE(StoredDownloads(MyMusicStore, ApiBase).empty());
  // Asked again at once, it waits for the cancelled transfer to end rather than share its file.
  QueueDownload(Listed(Stalled));
  EXPECT_EQ(StateOf(Stalled), DownloadState::Queued);
  ASSERT_TRUE(platform_testing::PumpUntil(
      [] { return StateOf(Stalled) == DownloadState::Running && FindDownload(Listed(Stalled))->size > 0; },
      20000));
  EXPECT_EQ(Parts().size(), 1u);
  RemoveDownloadEntry(Listed(Stalled));
  EXPECT_TRUE(platform_testing::PumpUntil([this] { return Parts().empty(); }, 20000));
}

// A music folder outside the home folder (a desktop's "/" among them) fails the download with its
// reason and nothing is written there; named in SONABRI_DOWNLOAD_DIR, the folder is used as it is.
TEST_F(DownloadQueueTest, AFolderOutsideTheHomeIsRefusedUnlessNamed) {
  char pattern[] = "/tmp/sonabri-outside-XXXXXX";
  const std::string outside = mkdtemp(pattern);
  std::ofstream(dir + "/config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"" + outside + "\"\n";
  QueueDownload(Listed(Whole));
  ASSERT_TRUE(platform_testing::PumpUntil(AllSettled, 20000));
  EXPECT_EQ(StateOf(Whole), DownloadState::Failed);
  EXPECT_STREQ(DownloadFaultText(FindDownload(Listed(Whole))->fault), "下载文件夹不可用");
  EXPECT_TRUE(fs::is_empty(outside));

  setenv("SONABRI_DOWNLOAD_DIR", outside.c_str(), 1);
  RetryDownload(Listed(Whole));
  ASSERT_TRUE(platform_testing::PumpUntil(AllSettled, 20000));
  unsetenv("SONABRI_DOWNLOAD_DIR");
  EXPECT_EQ(StateOf(Whole), DownloadState::Done);
  EXPECT_EQ(fs::path(DownloadedFile(Listed(Whole))).parent_path(), outside);
  fs::remove_all(outside);
}

// Killed mid-download: the store still holds it pending with the stream's ETag, and its part file is there.
TEST_F(DownloadQueueTest, APendingDownloadResumesAfterARestart) {
  const std::string tone = Tone();
  const size_t half = tone.size() / 3;
  fs::create_directories(folder);
  std::ofstream(folder + "/" + PartFileName("Artist", "Listed", Whole), std::ios::binary)
      << tone.substr(0, half);
  StoredDownload pending;
  pending.song = {Whole, "127.0.0.1:4917", "Listed", {"Artist"}, "Album", 10000, "", 1};
  pending.etag = Etag;
  ASSERT_TRUE(PutDownload(MyMusicStore, pending));
  OpenDownloads();
  ASSERT_TRUE(platform_testing::PumpUntil(AllSettled, 20000));
  ASSERT_EQ(StateOf(Whole), DownloadState::Done);
  EXPECT_EQ(Server().LastRange(), "bytes=" + std::to_string(half) + "-");
  EXPECT_EQ(Server().LastIfRange(), Etag);
  std::ifstream in(DownloadedFile(Listed(Whole)), std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(written.find(tone), std::string::npos);
  EXPECT_TRUE(Parts().empty());
}

// The file opens at once with the store's texts; a name with quotes and Chinese stays one address.
TEST_F(DownloadQueueTest, ADownloadedSongPlaysFromItsFileAndAMissingFileFromTheStream) {
  fs::create_directories(folder);
  const std::string path = folder + "/" + reinterpret_cast<const char*>(u8"歌手 - \"引号\" 100%.mp3");
  std::ofstream(path, std::ios::binary) << Tone();
  ASSERT_TRUE(
      WriteDownloadTags(path, "mp3", {"t", {"a"}, "b", test_fixture::RedPixelPng(), "image/png", ""}));
  StoredDownload done;
  done.song = {
      Whole, "127.0.0.1:4917", reinterpret_cast<const char*>(u8"晴天"), {"Artist"}, "Album", 10000, "", 1};
  done.state = StoredDownloadState::Done;
  done.path = path;
  done.size = static_cast<int64_t>(fs::file_size(path));
  ASSERT_TRUE(PutDownload(MyMusicStore, done));
  OpenDownloads();
  PlaySongList({Listed(Whole)}, 0);

  platform_testing::ClearMciLog();
  const int requests = Server().Requests(), details = Server().Details();
  StartSong(Listed(Whole), 0);
  ASSERT_TRUE(platform_testing::PumpUntil([] { return !SongStarting(); }, 20000));
  EXPECT_EQ(PlayerRecord.unplayable, 0);
  EXPECT_EQ(PlayerRecord.title, "晴天");
  EXPECT_GT(PlayerRecord.cover.width, 0);  // the picture in the file
  EXPECT_EQ(OpenCommand(), "open \"file://" + folder +
                               "/%E6%AD%8C%E6%89%8B%20-%20%22%E5%BC%95%E5%8F%B7%22%20100%25.mp3\""
                               " type mpegvideo alias now_mp3 notify");
  EXPECT_EQ(Server().Requests(), requests);  // no stream request
  EXPECT_EQ(Server().Details(), details);    // and no detail asked first

  fs::remove(path);
  platform_testing::ClearMciLog();
  StartSong(Listed(Whole), 0);
  ASSERT_TRUE(platform_testing::PumpUntil([] { return !SongStarting(); }, 20000));
  EXPECT_EQ(OpenCommand(), "open \"" + Server().StreamUrl(Whole) + "\" type mpegvideo alias now_mp3 notify");
  EXPECT_EQ(PlayerRecord.unplayable, 0);
}

// A downloaded song prepared to follow the current one opens its file too,
// with no request for it, and is heard from it.
TEST_F(DownloadQueueTest, APreparedNextSongThatWasDownloadedPlaysFromItsFile) {
  fs::create_directories(folder);
  const std::string path = folder + "/Artist - Listed.mp3";
  std::ofstream(path, std::ios::binary) << Tone();
  StoredDownload done;
  done.song = {Whole, "127.0.0.1:4917", "Listed", {"Artist"}, "Album", 10000, "", 1};
  done.state = StoredDownloadState::Done;
  done.path = path;
  done.size = static_cast<int64_t>(fs::file_size(path));
  ASSERT_TRUE(PutDownload(MyMusicStore, done));
  OpenDownloads();
  constexpr int64_t Streamed = 30;
  platform_testing::ClearMciLog();
  PlaySongList({Listed(Streamed), Listed(Whole)}, 0);
  ASSERT_TRUE(platform_testing::PumpUntil([] { return !SongStarting() && Player.playing == 1; }, 20000));
  PlayerSeek(8000);  // near the end: the next song is prepared
  const int details = Server().Details();
  // The progress timer's seconds find the end near.
  ASSERT_TRUE(platform_testing::PumpUntil(
      [] {
        platform_testing::AdvanceTime(ProgressTimerPeriodMs);
        return !OpenCommand("next_mp3").empty();
      },
      20000));
  EXPECT_EQ(OpenCommand("next_mp3"),
            "open \"file://" + folder +
                "/Artist%20-%20Listed.mp3\" type mpegvideo alias next_mp3 after now_mp3 notify");
  EXPECT_EQ(Server().Details(), details) << "the downloaded song's detail was asked for";
  ASSERT_TRUE(platform_testing::PumpUntil([] { return Player.songId == Whole; }, 20000)) << "never heard";
  EXPECT_EQ(Player.title, "Listed");
  EXPECT_EQ(PlayQueue.current, 1);
}

// The row's download icon queues its song; once the file is there the icon is a red tick.
TEST_F(DownloadQueueTest, TheListsDownloadIconQueuesItsSongAndThenShowsItDownloaded) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = SongListProc;
  wc.lpszClassName = "SongList";
  RegisterClassExA(&wc);
  HWND host = CreateWindowExA(0, "DownloadReplies", "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 200, nullptr,
                              nullptr, nullptr, nullptr);
  HWND list = CreateSongList(host, 1);
  MoveWindow(list, 0, 0, 900, 200, TRUE);
  SetSongListRows(list, {MakeSongListRow(Listed(Whole), "")});
  platform_testing::PumpMessages();
  const int iconX = SongListColumnLeft(900, 3);
  auto redPixels = [&] {
    int red = 0;
    for (int x = iconX; x < iconX + 16; ++x) {
      for (int y = 8; y < 26; ++y) {
        const COLORREF c = platform_testing::WindowPixel(list, x, y);
        red += GetRValue(c) > 200 && GetGValue(c) < 140 && GetBValue(c) < 140;
      }
    }
    return red;
  };
  EXPECT_EQ(redPixels(), 0);
  platform_testing::Click(iconX + 7, 17);
  platform_testing::PumpMessages();
  ASSERT_NE(FindDownload(Listed(Whole)), nullptr);
  ASSERT_TRUE(platform_testing::PumpUntil(AllSettled, 20000));
  EXPECT_EQ(StateOf(Whole), DownloadState::Done);
  InvalidateRect(list, nullptr, TRUE);
  platform_testing::PumpMessages();
  EXPECT_GT(redPixels(), 5);
}

// A song listed without its file (a heart, a recent play) whose detail, from the
// service on loopback, names a regular file here is not fetched: its entry goes
// and its rows say 本地歌曲. A named file that is not there downloads as any other.
TEST_F(DownloadQueueTest, ASongWhoseDetailNamesAFileHereIsNotFetched) {
  const std::string own = dir + "/own.mp3";
  std::ofstream(own, std::ios::binary) << Tone();
  Server().SetLocalPath(own);
  const int requests = Server().Requests();
  EXPECT_EQ(QueueDownloads({Listed(OnThisMachine), Listed(Whole)}), 2);
  ASSERT_TRUE(platform_testing::PumpUntil(
      [] { return FindDownload(Listed(OnThisMachine)) == nullptr && StateOf(Whole) == DownloadState::Done; },
      20000));
  EXPECT_EQ(Server().Requests(), requests + 1) << "a stream other than the remote song's was fetched";
  EXPECT_EQ(SongLocalFile(Listed(OnThisMachine)), own);
  ASSERT_EQ(Downloads.size(), 1u);
  EXPECT_EQ(StoredDownloads(MyMusicStore, Downloads[0].song.service).size(), 1u);
  EXPECT_EQ(std::u16string(DownloadGlyphTip(Listed(OnThisMachine))), u"本地歌曲");
  EXPECT_EQ(QueueDownloads({Listed(OnThisMachine)}), 0);
  EXPECT_EQ(FindDownload(Listed(OnThisMachine)), nullptr);

  fs::remove(own);
  EXPECT_EQ(SongLocalFile(Listed(OnThisMachine)), "");
  EXPECT_EQ(QueueDownloads({Listed(OnThisMachine)}), 1);
  ASSERT_TRUE(platform_testing::PumpUntil(AllSettled, 20000));
  EXPECT_EQ(StateOf(OnThisMachine), DownloadState::Done);
  EXPECT_EQ(Server().Requests(), requests + 2);
}

}  // namespace
