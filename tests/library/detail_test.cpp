// Song detail over real HTTP: shape, order, cover addresses, bad ids.
#include <gtest/gtest.h>

#include "library_fixture.h"

namespace library_test {
namespace {

// One folder and one running service are shared by all the tests, which only read from them. Tests
// look ids up by title instead of assuming them.
class DetailTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    const fs::path& dir = folder_->path();
    // The three songs differ where the replies do: a JPEG cover and two artists, a PNG cover, and
    // no tags at all in a subfolder.
    MakeSong(dir / "one.mp3", {"夜曲", {"林小雨", "陈默"}, "城市的夜", FakeJpeg(1)}, 3.0);
    MakeSong(dir / "two.mp3", {"Love Letters", {"Nora Finch"}, "Paper Hearts", FakePng(2), "image/png"});
    MakeSong(dir / "sub" / "Untitled Tune.mp3", {});
    service_ = new RunningService(dir);
  }
  static void TearDownTestSuite() {
    // The service goes first because it serves files from the folder.
    delete service_;
    delete folder_;
  }

  // For requests that should succeed: it checks status and content type, then hands back the
  // parsed body. The ASSERT macros can't be used in a function that returns a value, so a missing
  // reply is noted with EXPECT and answered with a null document.
  static rapidjson::Document Detail(const std::string& ids, const httplib::Headers& headers = {}) {
    httplib::Result res = service_->Client().Get(("/song/detail?ids=" + ids).c_str(), headers);
    EXPECT_TRUE(res);
    if (!res) return rapidjson::Document();
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    return ParseJson(res->body);
  }

  static TempDir* folder_;
  static RunningService* service_;
};

TempDir* DetailTest::folder_;
RunningService* DetailTest::service_;

TEST_F(DetailTest, ReplyHasEveryMemberWithItsType) {
  uint64_t id = service_->IdOfTitle("夜曲");
  rapidjson::Document json = Detail(std::to_string(id));
  ASSERT_TRUE(json.IsObject());
  EXPECT_EQ(json["code"].GetInt(), 200);
  ASSERT_TRUE(json["songs"].IsArray());
  ASSERT_EQ(json["songs"].Size(), 1u);
  const auto& song = json["songs"][0];
  ASSERT_TRUE(song["id"].IsUint64());
  EXPECT_EQ(song["id"].GetUint64(), id);
  EXPECT_STREQ(song["name"].GetString(), "夜曲");
  ASSERT_TRUE(song["ar"].IsArray());
  ASSERT_EQ(song["ar"].Size(), 2u);
  EXPECT_STREQ(song["ar"][0]["name"].GetString(), "林小雨");
  EXPECT_STREQ(song["ar"][1]["name"].GetString(), "陈默");
  EXPECT_TRUE(song["ar"][0]["id"].IsUint64());
  ASSERT_TRUE(song["al"].IsObject());
  EXPECT_TRUE(song["al"]["id"].IsUint64());
  EXPECT_STREQ(song["al"]["name"].GetString(), "城市的夜");
  ASSERT_TRUE(song["al"]["picUrl"].IsString());
  EXPECT_EQ(song["al"]["picUrl"].GetString(),
            "http://127.0.0.1:" + std::to_string(service_->port()) + "/cover/" + std::to_string(id) + ".jpg");
  ASSERT_TRUE(song["dt"].IsInt64());
  // MP3 audio comes in whole frames, about 26 ms each at 44.1 kHz, so the length can't be expected
  // to be exactly 3000 ms.
  EXPECT_NEAR(song["dt"].GetInt64(), 3000, 40);
}

TEST_F(DetailTest, SongsComeInTheOrderOfTheIds) {
  uint64_t a = service_->IdOfTitle("夜曲"), b = service_->IdOfTitle("Love Letters");
  // Asking for b, a, b shows both that the reply isn't sorted and that a repeated id isn't
  // dropped: three ids give three songs.
  rapidjson::Document json = Detail(std::to_string(b) + "," + std::to_string(a) + "," + std::to_string(b));
  ASSERT_EQ(json["songs"].Size(), 3u);
  EXPECT_EQ(json["songs"][0]["id"].GetUint64(), b);
  EXPECT_EQ(json["songs"][1]["id"].GetUint64(), a);
  EXPECT_EQ(json["songs"][2]["id"].GetUint64(), b);
  EXPECT_TRUE(std::string(json["songs"][0]["al"]["picUrl"].GetString()).ends_with(".png"));
}

TEST_F(DetailTest, UntaggedSongIsNamedAfterItsFile) {
  uint64_t id = service_->IdOfTitle("Untitled Tune");
  rapidjson::Document json = Detail(std::to_string(id));
  const auto& song = json["songs"][0];
  EXPECT_STREQ(song["name"].GetString(), "Untitled Tune");
  // Missing tags leave the members in place, with an empty artist array and an empty album name,
  // so that a reader finds the same shape for every song.
  EXPECT_EQ(song["ar"].Size(), 0u);
  EXPECT_STREQ(song["al"]["name"].GetString(), "");
  // Without a picture of its own the cover is our placeholder PNG.
  EXPECT_EQ(std::string(song["al"]["picUrl"].GetString()),
            "http://127.0.0.1:" + std::to_string(service_->port()) + "/cover/" + std::to_string(id) + ".png");
}

TEST_F(DetailTest, OnlyTheServicesOwnHostIsServedAndNamedInCoverAddresses) {
  uint64_t id = service_->IdOfTitle("夜曲");
  std::string port = std::to_string(service_->port());
  // A valid port that is surely not the service's own: 80, or 81 should the service itself have
  // got 80.
  std::string other = std::to_string(service_->port() == 80 ? 81 : 80);
  // A well-formed Host that isn't this service gets 421, and one that can't be read as host and
  // port gets 400; 99999 is above the largest port, 65535. An accepted name comes back in the
  // cover address in lower case, as LocalHost shows.
  struct Case {
    std::string host;
    int status;
    std::string coverHost;  // for 200
  } cases[] = {
      {"127.0.0.1:" + port, 200, "127.0.0.1:" + port},
      {"localhost:" + port, 200, "localhost:" + port},
      {"LocalHost:" + port, 200, "localhost:" + port},
      {"music.local:" + port, 421, ""},  // a name a web page may point at us
      {"evil.example:8080", 421, ""},
      {"127.0.0.1:" + other, 421, ""},
      {"127.0.0.1", 421, ""},      // port 80
      {"[::1]:" + port, 421, ""},  // not the address this connection came to
      {"evil.example/x?y=", 400, ""},
      {"a b", 400, ""},
      {"127.0.0.1:99999", 400, ""},
      {"\"><script>", 400, ""},
  };
  for (const Case& c : cases) {
    // Both routes are asked so that the Host rule is seen to hold for search too, not only where
    // cover addresses are built.
    for (std::string target :
         {"/song/detail?ids=" + std::to_string(id), std::string("/search?keywords=love")}) {
      httplib::Result res = service_->Client().Get(target.c_str(), {{"Host", c.host}});
      ASSERT_TRUE(res) << c.host;
      EXPECT_EQ(res->status, c.status) << c.host << " " << target;
      rapidjson::Document json = ParseJson(res->body);
      ASSERT_TRUE(json.IsObject()) << c.host;
      // Only the detail reply carries the cover address to compare; a successful search is checked
      // just for its status and for being an object.
      if (c.status == 200 && target.starts_with("/song/detail")) {
        EXPECT_EQ(std::string(json["songs"][0]["al"]["picUrl"].GetString()),
                  "http://" + c.coverHost + "/cover/" + std::to_string(id) + ".jpg")
            << c.host;
      } else if (c.status != 200) {
        EXPECT_EQ(json["code"].GetInt(), c.status) << c.host;
      }
    }
  }
  // No Host at all, or two of them.
  for (std::string headers :
       {std::string(), "Host: 127.0.0.1:" + port + "\r\nHost: localhost:" + port + "\r\n"}) {
    // The HTTP client adds a Host line by itself, so a request with none, or with two, has to be
    // written by hand.
    RawConnection raw(service_->port());
    raw.Send("GET /search?keywords=love HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(raw.Receive(5000)), 400) << headers;
  }
}

TEST_F(DetailTest, UnknownIdIs404AndMalformedIdsAre400) {
  std::string known = std::to_string(service_->IdOfTitle("夜曲"));
  // Makes 101 ids, all of them known, so that their number is the only thing the service can
  // refuse.
  std::string tooMany = known;
  for (int i = 0; i < 100; ++i) tooMany += "," + known;
  // A well-formed id without a song is 404 even next to a known one: there is no partial reply.
  // Anything that isn't a plain list of ids is 400, including a trailing or doubled comma. The
  // upper bound is tried from both sides: 2^53 - 1 is read as an id and merely not found, 2^53 is
  // refused.
  struct Case {
    std::string ids;
    int status;
  } cases[] = {
      {"12345", 404},
      {known + ",12345", 404},
      {"9007199254740991", 404},  // the largest id there can be
      {"", 400},
      {"abc", 400},
      {"0", 400},
      {"-5", 400},
      {"1.5", 400},
      {"1e3", 400},
      {known + ",", 400},
      {known + ",," + known, 400},
      {"9007199254740992", 400},  // 2^53 does not fit a double exactly
      {"99999999999999999999999", 400},
      {tooMany, 400},
  };
  for (const Case& c : cases) {
    httplib::Result res = service_->Client().Get(("/song/detail?ids=" + c.ids).c_str());
    ASSERT_TRUE(res) << c.ids;
    EXPECT_EQ(res->status, c.status) << c.ids;
    rapidjson::Document json = ParseJson(res->body);
    ASSERT_TRUE(json.IsObject()) << c.ids;
    EXPECT_EQ(json["code"].GetInt(), c.status) << c.ids;
    EXPECT_TRUE(json["msg"].IsString()) << c.ids;
  }
  // Leaving the parameter out is treated like an empty list: 400.
  httplib::Result missing = service_->Client().Get("/song/detail");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 400);
}

}  // namespace
}  // namespace library_test
