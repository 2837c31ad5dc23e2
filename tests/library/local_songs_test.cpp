// Songs' files named to a player on this machine: search, detail and FM carry
// each song's absolute path for a loopback client, and nothing for another.
// Copies the player downloaded into the folder's Sonabri/ are not listed twice.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <memory>

#include "library/listen_address.h"
#include "library/scan.h"
#include "library/service.h"
#include "library_fixture.h"

namespace library_test {
namespace {

// An IPv4 address of this machine that is not loopback, or "".
std::string OtherAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::string found;
  for (ifaddrs* at = list; at && found.empty(); at = at->ifa_next) {
    if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(at->ifa_addr)->sin_addr, text, sizeof text);
    if (!library::IsLoopbackPeer(text)) found = text;
  }
  freeifaddrs(list);
  return found;
}

class LocalPathTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    const fs::path& dir = folder_->path();
    MakeSong(dir / "one.mp3", {"夜曲", {"林小雨"}, "城市"});
    MakeSong(dir / "elsewhere" / "two.mp3", {"夜雨", {"林小雨"}, "城市"});
    std::string error;
    catalog_ = new library::Catalog(*library::ScanMusicFolder(
        dir, [](const std::string&) {}, error));
    server_ = new library::MusicServer;
    port_ = server_->Bind("0.0.0.0", 0);
    ASSERT_GT(port_, 0);
    library::InstallRoutes(*server_, *catalog_);
    thread_ = new std::thread([] { server_->Serve(); });
  }
  static void TearDownTestSuite() {
    server_->Stop();
    thread_->join();
    delete thread_;
    delete server_;
    delete catalog_;
    delete folder_;
  }

  // The localPath of each song the reply lists ("" where it has none), by title.
  static std::map<std::string, std::string> Paths(const std::string& address, const std::string& target) {
    httplib::Client client(address, port_);
    httplib::Result res = client.Get(target.c_str());
    EXPECT_TRUE(res) << target;
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << target << ": " << res->body;
    rapidjson::Document json = ParseJson(res->body);
    const rapidjson::Value* songs = nullptr;
    if (json.HasMember("result")) songs = &json["result"]["songs"];
    if (json.HasMember("songs")) songs = &json["songs"];
    if (json.HasMember("data")) songs = &json["data"];
    std::map<std::string, std::string> paths;
    for (const auto& song : songs->GetArray()) {
      const std::string local = song.HasMember("localPath") ? song["localPath"].GetString() : "";
      paths[song["name"].GetString()] = local;
      // The detail names the same file as "path", and only where it names it at all.
      if (json.HasMember("songs")) {
        EXPECT_EQ(song.HasMember("path") ? song["path"].GetString() : "", local) << target;
      }
    }
    return paths;
  }

  static std::vector<std::string> Targets() {
    std::string ids;
    for (const library::Song& song : catalog_->songs)
      ids += (ids.empty() ? "" : ",") + std::to_string(song.id);
    return {"/search?keywords=" + UrlEncode("林小雨"), "/song/detail?ids=" + ids, "/personal_fm"};
  }

  static TempDir* folder_;
  static library::Catalog* catalog_;
  static library::MusicServer* server_;
  static std::thread* thread_;
  static int port_;
};

TempDir* LocalPathTest::folder_;
library::Catalog* LocalPathTest::catalog_;
library::MusicServer* LocalPathTest::server_;
std::thread* LocalPathTest::thread_;
int LocalPathTest::port_;

TEST_F(LocalPathTest, ALoopbackClientIsToldEachSongsFile) {
  const std::string dir = fs::absolute(folder_->path()).lexically_normal().string();
  for (const std::string& target : Targets()) {
    std::map<std::string, std::string> paths = Paths("127.0.0.1", target);
    ASSERT_EQ(paths.size(), 2u) << target;
    EXPECT_EQ(paths["夜曲"], dir + "/one.mp3") << target;
    EXPECT_EQ(paths["夜雨"], dir + "/elsewhere/two.mp3") << target;
  }
}

TEST_F(LocalPathTest, AClientOnAnotherAddressIsToldNoPath) {
  const std::string other = OtherAddress();
  if (other.empty()) GTEST_SKIP() << "this machine has no address but loopback";
  for (const std::string& target : Targets()) {
    std::map<std::string, std::string> paths = Paths(other, target);
    ASSERT_EQ(paths.size(), 2u) << target;
    for (const auto& [title, path] : paths) EXPECT_EQ(path, "") << target << " told " << title << "'s file";
  }
}

// A player that downloaded songs of this service before it was told their
// files saved copies in Sonabri/, tagged alike: each is found once, from the
// user's own file, while a download of a song found nowhere else stays, and
// nothing is removed or refused by its id.
class DownloadFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path& dir = folder_.path();
    MakeSong(dir / "albums" / "night.mp3", {"夜曲", {"林小雨", "陈默"}, "城市"});
    MakeSong(dir / "Sonabri" / "林小雨 - 夜曲.mp3", {"夜曲", {"林小雨", "陈默"}, "城市"});
    MakeSong(dir / "Sonabri" / "林小雨 - 夜曲 (2).mp3", {"夜曲", {"林小雨", "陈默"}, "城市"});
    MakeSong(dir / "Sonabri" / "Nora - Rain.mp3", {"Rain", {"Nora"}, "Weather"});
    // Not a copy of ours: the user's own second file, and a song only alike.
    MakeSong(dir / "backup" / "night.mp3", {"夜曲", {"林小雨", "陈默"}, "城市"});
    MakeSong(dir / "Sonabri" / "live.mp3", {"夜曲", {"林小雨"}, "现场"});
    service_ = std::make_unique<RunningService>(dir);
  }

  std::vector<std::string> Listed(const std::string& target) const {
    httplib::Result res = service_->Client().Get(target.c_str());
    EXPECT_TRUE(res && res->status == 200) << target;
    std::vector<std::string> files;
    if (!res) return files;
    rapidjson::Document json = ParseJson(res->body);
    const rapidjson::Value& songs = json.HasMember("data") ? json["data"] : json["result"]["songs"];
    for (const auto& song : songs.GetArray()) files.push_back(RelativePathOf(song["id"].GetUint64()));
    return files;
  }
  std::string RelativePathOf(uint64_t id) const {
    const library::Song* song = service_->catalog().Find(id);
    return song ? song->relativePath : "?";
  }
  uint64_t IdOf(const std::string& relativePath) const {
    for (const library::Song& song : service_->catalog().songs) {
      if (song.relativePath == relativePath) return song.id;
    }
    return 0;
  }

  TempDir folder_;
  std::unique_ptr<RunningService> service_;
};

TEST_F(DownloadFolderTest, ACopyInTheDownloadFolderIsListedOnceFromTheUsersFile) {
  std::vector<std::string> found = Listed("/search?keywords=" + UrlEncode("夜曲"));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Sonabri/live.mp3", "albums/night.mp3", "backup/night.mp3"}));
  EXPECT_EQ(Listed("/search?keywords=rain"), (std::vector<std::string>{"Sonabri/Nora - Rain.mp3"}));
  for (int i = 0; i < 20; ++i) {
    for (const std::string& picked : Listed("/personal_fm"))
      EXPECT_EQ(picked.find("林小雨 - 夜曲"), std::string::npos) << "FM picked the copy " << picked;
  }
  // The copies stay where they are and are still served by their ids (a heart, a queue may name them).
  const uint64_t copy = IdOf("Sonabri/林小雨 - 夜曲.mp3");
  ASSERT_NE(copy, 0u);
  EXPECT_TRUE(fs::exists(folder_.path() / "Sonabri" / "林小雨 - 夜曲 (2).mp3"));
  httplib::Result detail = service_->Client().Get(("/song/detail?ids=" + std::to_string(copy)).c_str());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->status, 200);
}

TEST(LoopbackPeerTest, OnlyThisMachinesLoopbackCounts) {
  const struct {
    const char* address;
    bool loopback;
  } cases[] = {{"127.0.0.1", true},  {"127.1.2.3", true},   {"::1", true},
               {"192.0.2.2", false}, {"10.127.0.1", false}, {"", false},
               {"localhost", false}, {"127.evil", false},   {"fd00::2", false}};
  for (const auto& c : cases) EXPECT_EQ(library::IsLoopbackPeer(c.address), c.loopback) << c.address;
}

}  // namespace
}  // namespace library_test
