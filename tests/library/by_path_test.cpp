// /song/by_path over real HTTP: a song the served folder lists is found by its
// file's path however it is spelled; any other path is 404, and nothing
// outside the folder is looked at.
#include <gtest/gtest.h>

#include <thread>

#include "library/live_catalog.h"
#include "library/scan.h"
#include "library/service.h"
#include "library_fixture.h"

namespace library_test {
namespace {

// The folder, server and thread are static, so one scan and one running server do for the whole
// suite. The tests only send requests and leave this state as it is.
class ByPathTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir;
    const fs::path real = root_->path() / "real";
    MakeSong(real / "夜曲.mp3", {"夜曲", {"林小雨"}, "城市"});
    MakeSong(real / "sub dir" / "two.mp3", {"Rain", {"Nora"}, "Weather"});
    MakeSong(root_->path() / "outside.mp3", {"Outside", {"Nobody"}, "None"});
    // It exists inside the folder but is no song, so asking for it must give 404 just as a missing
    // file does.
    std::ofstream(real / "notes.txt") << "not a song";
    // Served through a link, as a music folder on another disk often is.
    fs::create_directory_symlink(real, root_->path() / "served");
    const fs::path served = root_->path() / "served";
    std::string error;
    std::optional<library::Catalog> catalog = library::ScanMusicFolder(
        served, [](const std::string&) {}, error);
    ASSERT_TRUE(catalog) << error;
    server_ = new library::MusicServer;
    // Port 0 lets the system pick a free one, and the result is the port the tests connect to.
    // Binding here, before the thread starts, means the port is known by the time a test asks.
    port_ = server_->Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    // The routes are in place before the thread begins to serve. The service is given the link,
    // not the real folder, which is what lets the cases ask by both places.
    library::InstallRoutes(*server_, library::LiveCatalogOf(*catalog), served);
    thread_ = new std::thread([] { server_->Serve(); });
  }
  static void TearDownTestSuite() {
    // Stop ends Serve, without which the join would wait forever. The thread uses the server until
    // it is joined, so the server may be deleted only after that.
    server_->Stop();
    thread_->join();
    delete thread_;
    delete server_;
    delete root_;
  }

  static httplib::Result Ask(const std::string& path) {
    httplib::Client client("127.0.0.1", port_);
    // The path is encoded once by UrlEncode. If the client encoded it again, each % would become
    // %25 and the service would look for another name.
    client.set_url_encode(false);
    return client.Get(("/song/by_path?path=" + UrlEncode(path)).c_str());
  }

  static TempDir* root_;
  static library::MusicServer* server_;
  static std::thread* thread_;
  static int port_;
};

TempDir* ByPathTest::root_;
library::MusicServer* ByPathTest::server_;
std::thread* ByPathTest::thread_;
int ByPathTest::port_;

TEST_F(ByPathTest, FindsTheFolderSongsHoweverThePathIsSpelled) {
  // The root itself is made absolute and normal, so the dots and doubled slashes in the cases
  // below are the only odd spelling under test.
  const std::string root = fs::absolute(root_->path()).lexically_normal().string();
  struct Case {
    std::string path;
    const char* title;  // nullptr: 404
  };
  // outside.mp3 is a real, tagged song next to the folder, so its 404s show that being in the
  // served folder decides, not being on disk.
  const Case cases[] = {
      {root + "/served/夜曲.mp3", "夜曲"},
      {root + "/served/./sub dir/../夜曲.mp3", "夜曲"},
      {root + "//served/sub dir/two.mp3", "Rain"},
      {root + "/real/sub dir/two.mp3", "Rain"},  // the folder's real place
      {root + "/served/none.mp3", nullptr},
      {root + "/served/notes.txt", nullptr},
      {root + "/served/../outside.mp3", nullptr},
      {root + "/outside.mp3", nullptr},
      {"/etc/passwd", nullptr},
      {root + "/served", nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    httplib::Result res = Ask(test.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    rapidjson::Document json = ParseJson(res->body);
    if (!test.title) {
      EXPECT_EQ(res->status, 404);
      ASSERT_TRUE(json.IsObject());
      EXPECT_EQ(json["code"].GetInt(), 404);
      continue;
    }
    ASSERT_EQ(res->status, 200) << res->body;
    ASSERT_TRUE(json["song"].IsObject());
    const auto& song = json["song"];
    EXPECT_STREQ(song["name"].GetString(), test.title);
    EXPECT_TRUE(song["id"].IsUint64());
    EXPECT_TRUE(song["artists"].IsArray());
    EXPECT_TRUE(song["duration"].IsInt64());
    EXPECT_TRUE(song.HasMember("localPath"));
  }
}

TEST_F(ByPathTest, RefusesWhatIsNoAbsolutePath) {
  httplib::Client client("127.0.0.1", port_);
  client.set_url_encode(false);
  // These are malformed requests, hence 400 and not the 404 of a proper path without a song: no
  // path, an empty one, a relative one, one with a NUL byte (%00) and one with a byte that never
  // occurs in UTF-8 (%FF).
  for (const std::string target :
       {"/song/by_path", "/song/by_path?path=", "/song/by_path?path=served%2Fx.mp3",
        "/song/by_path?path=%2Fa%00b.mp3", "/song/by_path?path=%2F%FF.mp3"}) {
    SCOPED_TRACE(target);
    httplib::Result res = client.Get(target.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(ParseJson(res->body)["code"].GetInt(), 400);
  }
}

}  // namespace
}  // namespace library_test
