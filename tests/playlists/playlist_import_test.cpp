// An import against a music service on loopback: each line matched by its file
// when the service knows it, else by title and artist, else kept as its text;
// a file too long is refused with a message and makes no playlist.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/testing.h"
#include "player/my_music.h"
#include "player/player_commands.h"
#include "player/playlists.h"
#include "service/encoding.h"
#include "service/http.h"
#include "service/playlist_files.h"

namespace {

namespace fs = std::filesystem;

// Runs an import from the list file to the stored playlist. A server thread answers a lookup by
// path and a search, ImportPlaylistFile starts the work, and the test pumps messages until a
// playlist or a notice appears. The server knows one path and gives the same two songs for any
// search, so the list's text decides what matches. The store, the service address and the player
// are shared state, which is why SetUp sets the folder and address before starting them and
// TearDown waits for running work before closing them.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Nothing is escaped, so title and artist must hold no quotes or backslashes.
std::string SongJson(int64_t id, const std::string& title, const std::string& artist) {
  return "{\"id\":" + std::to_string(id) + ",\"name\":\"" + title + "\",\"artists\":[{\"id\":1,\"name\":\"" +
         artist + "\"}],\"album\":{\"id\":2,\"name\":\"A\"},\"duration\":200000}";
}

class PlaylistImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-playlist-import-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    // Only a string to compare with: no such file is created. The list says "../music/夜曲.mp3" from
    // lists/, so the import has to send the resolved path to match.
    known = dir + U8(u8"/music/夜曲.mp3");
    server.Get("/song/by_path", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_param_value("path") != known) {
        res.status = 404;
        res.set_content("{\"code\":404}", "application/json");
        return;
      }
      res.set_content("{\"song\":" + SongJson(11, U8(u8"夜曲"), U8(u8"林小雨")) + ",\"code\":200}",
                      "application/json");
    });
    server.Get("/search", [](const httplib::Request&, httplib::Response& res) {
      // A song alike in title first, by someone else: the artist decides.
      res.set_content("{\"result\":{\"songs\":[" + SongJson(21, U8(u8"晴天"), U8(u8"别人")) + "," +
                          SongJson(22, U8(u8"晴天"), U8(u8"周杰伦")) + "],\"songCount\":2},\"code\":200}",
                      "application/json");
    });
    // Binding before the thread starts makes the port known here, and letting the system choose it
    // avoids clashes.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    ApiBase = "127.0.0.1:" + std::to_string(port);
    platform_testing::Reset();
    StartPlayer();
    OpenMyMusic();
  }
  void TearDown() override {
    // Work still running may use the store and the server, so it has to finish before either goes
    // away.
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 10000);
    platform_testing::Reset();
    CloseUserStore(MyMusicStore);
    // Makes listen_after_bind return; without it the join would wait forever.
    server.stop();
    thread.join();
    fs::remove_all(dir);
  }
  std::string dir, known;
  httplib::Server server;
  std::thread thread;
  int port = 0;
};

TEST_F(PlaylistImportTest, MatchesByFileThenByTitleAndArtistAndKeepsTheRest) {
  fs::create_directories(dir + "/lists");
  // The temporary stream is destroyed at the end of this statement, so the file is complete before
  // the import opens it.
  std::ofstream(dir + "/lists/mine.m3u8")
      << U8(u8"#EXTM3U\n#EXTINF:20,林小雨 - 夜曲\n../music/夜曲.mp3\n"
            u8"#EXTINF:269,周杰伦 - 晴天\n/elsewhere/qingtian.mp3\n"
            u8"#EXTINF:10,某人 - 无此歌\n/elsewhere/none.mp3\n");
  ImportPlaylistFile(dir + "/lists/mine.m3u8");
  ASSERT_TRUE(platform_testing::PumpUntil([] { return !ListPlaylists().empty(); }, 20000))
      << "no playlist made";
  const StoredPlaylist list = ListPlaylists().front();
  EXPECT_EQ(list.name, "mine");
  const std::vector<PlaylistEntry> entries = PlaylistContent(list.id);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].song.id, 11);
  EXPECT_EQ(entries[0].song.title, U8(u8"夜曲"));
  EXPECT_EQ(entries[1].song.id, 22) << "the search's song by the line's artist";
  // The search answers this line too, but neither result has its title.
  EXPECT_FALSE(entries[2].Matched());
  EXPECT_EQ(entries[2].text, U8(u8"某人 - 无此歌"));
  // The length comes from the line's own "#EXTINF:10".
  EXPECT_EQ(entries[2].song.durationMs, 10000);
  EXPECT_EQ(TakePlaylistNotice(), FromUtf8(U8(u8"已导入歌单“mine”（3首，1首未找到）").c_str()));
}

TEST_F(PlaylistImportTest, AFileTooLongIsRefusedWithAMessage) {
  {
    std::ofstream out(dir + "/long.m3u");
    for (size_t i = 0; i < MaxPlaylistLines; ++i) out << "/x.mp3\n";
  }
  ImportPlaylistFile(dir + "/long.m3u");
  std::string notice;
  // The text taken is kept in notice, because the comparison comes after the wait.
  ASSERT_TRUE(platform_testing::PumpUntil([&] { return !(notice += TakePlaylistNotice()).empty(); }, 20000));
  EXPECT_EQ(notice, FromUtf8(U8(u8"歌单文件超过100000行，未导入").c_str()));
  EXPECT_TRUE(ListPlaylists().empty());
}

}  // namespace
