// Song search over real HTTP: matching, ranking, limits and the reply's shape.
#include <gtest/gtest.h>

#include <algorithm>

#include "library_fixture.h"

namespace library_test {
namespace {

// Sends searches to one shared service whose nine songs are chosen so that a word falls in a
// title, an artist or an album, in Latin and Chinese script. ListedTitles turns a reply into its
// ordered titles, which the ranking and matching tests compare with a literal list. The tests on
// the reply's members and on bad parameters read the raw reply instead. The limit test needs more
// songs than one reply may list, so it builds its own folder and service.
class SearchTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    const fs::path& dir = folder_->path();
    MakeSong(dir / "a.mp3", {"夜曲", {"林小雨"}, "城市"});
    MakeSong(dir / "b.mp3", {"Cat Song", {"夜猫乐队"}, "Pets"});
    MakeSong(dir / "c.mp3", {"Lights", {"Nora"}, "城市之夜"});
    MakeSong(dir / "d.mp3", {"雨夜", {"周晓晴"}, "城市"});
    MakeSong(dir / "e.mp3", {"Love in the Rain", {"Amber Lane"}, "Grey Skies"}, 2.0);
    MakeSong(dir / "f.mp3", {"Endless Love Song", {"Amber Lane", "林小雨"}, "Duets"});
    MakeSong(dir / "g.mp3", {"Love Letters", {"Nora Finch"}, "Paper Hearts"});
    MakeSong(dir / "h.mp3", {"Été indien", {"Zoë"}, "Über Alles"});
    MakeSong(dir / "i.mp3", {"Rain Dance", {"Lovelace"}, "Weather"});
    service_ = new RunningService(dir);
  }
  static void TearDownTestSuite() {
    // Stops the service before the folder it was started on is removed.
    delete service_;
    delete folder_;
  }

  // Titles of the songs a search lists, in order.
  static std::vector<std::string> ListedTitles(const std::string& target) {
    httplib::Result res = service_->Client().Get(target.c_str());
    EXPECT_TRUE(res) << target;
    // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded
    // above and an empty list is returned before the missing reply is touched.
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << target << ": " << res->body;
    rapidjson::Document json = ParseJson(res->body);
    std::vector<std::string> titles;
    // A reply without a result also gives an empty list, which a caller expecting no matches
    // cannot tell apart; the status check above catches error replies.
    if (!json.IsObject() || !json.HasMember("result")) return titles;
    for (const auto& song : json["result"]["songs"].GetArray()) titles.push_back(song["name"].GetString());
    return titles;
  }

  static TempDir* folder_;
  static RunningService* service_;
};

TempDir* SearchTest::folder_;
RunningService* SearchTest::service_;

using TitleList = std::vector<std::string>;

TEST_F(SearchTest, ChineseKeywordRanksTitleThenArtistThenAlbum) {
  // 夜 is in two titles, one artist and one album.
  EXPECT_EQ(ListedTitles("/search?limit=12&keywords=" + UrlEncode("夜")),
            (TitleList{"夜曲", "雨夜", "Cat Song", "Lights"}));
}

TEST_F(SearchTest, MatchesIgnoreCaseAndNeedEveryWord) {
  // "love" also matches inside the artist Lovelace, which puts "Rain Dance" last in the first
  // case, behind the three title matches. Those three are in title order without regard to case:
  // "Love in the Rain" precedes "Love Letters", although a capital L sorts before a small i by
  // byte value. With several words, each may match in a different member: for "love rain", "Rain
  // Dance" has one in its title and the other in its artist.
  struct Case {
    const char* keywords;  // as sent, already encoded
    TitleList expected;
  } cases[] = {
      {"LOVE", {"Endless Love Song", "Love in the Rain", "Love Letters", "Rain Dance"}},
      {"lOvE+rain", {"Love in the Rain", "Rain Dance"}},  // "+" is a space
      {"love%20RAIN", {"Love in the Rain", "Rain Dance"}},
      {"love+amber", {"Endless Love Song", "Love in the Rain"}},  // title and artist together
      {"%C3%89T%C3%89", {"Été indien"}},                          // "ÉTÉ" finds "Été"
      {"%C3%9CBER+zo%C3%AB", {"Été indien"}},                     // "ÜBER zoë": album and artist
      {"love+nobody", {}},
      {"%E6%9E%97%E5%B0%8F%E9%9B%A8+song", {"Endless Love Song"}},  // "林小雨 song": the second artist
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListedTitles(std::string("/search?keywords=") + c.keywords), c.expected) << c.keywords;
  }
}

TEST_F(SearchTest, ReplyHasEveryMemberWithItsType) {
  httplib::Result res =
      service_->Client().Get(("/search?limit=12&keywords=" + UrlEncode("endless love")).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
  rapidjson::Document json = ParseJson(res->body);
  ASSERT_TRUE(json.IsObject());
  // RapidJSON asserts when a value is read as the wrong type, so each type is checked with ASSERT
  // before the value is read.
  ASSERT_TRUE(json["code"].IsInt());
  EXPECT_EQ(json["code"].GetInt(), 200);
  const auto& result = json["result"];
  ASSERT_TRUE(result.IsObject());
  ASSERT_TRUE(result["songCount"].IsUint64());
  EXPECT_EQ(result["songCount"].GetUint64(), 1u);
  ASSERT_TRUE(result["songs"].IsArray());
  ASSERT_EQ(result["songs"].Size(), 1u);

  const auto& song = result["songs"][0];
  ASSERT_TRUE(song["id"].IsUint64());
  EXPECT_EQ(song["id"].GetUint64(), service_->IdOfTitle("Endless Love Song"));
  EXPECT_STREQ(song["name"].GetString(), "Endless Love Song");
  ASSERT_TRUE(song["artists"].IsArray());
  ASSERT_EQ(song["artists"].Size(), 2u);
  // The artists must come back as separate entries in the order in which they were given to the
  // tag.
  const char* artists[] = {"Amber Lane", "林小雨"};
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_TRUE(song["artists"][i]["id"].IsUint64());
    EXPECT_GT(song["artists"][i]["id"].GetUint64(), 0u);
    EXPECT_STREQ(song["artists"][i]["name"].GetString(), artists[i]);
  }
  ASSERT_TRUE(song["album"].IsObject());
  EXPECT_TRUE(song["album"]["id"].IsUint64());
  EXPECT_STREQ(song["album"]["name"].GetString(), "Duets");
  ASSERT_TRUE(song["duration"].IsInt64()) << "an integer, not a number with a fraction";
  // The song was made with the default length, which is one second; the margin allows for whole
  // MP3 frames.
  EXPECT_NEAR(song["duration"].GetInt64(), 1000, 40);
}

TEST_F(SearchTest, MissingOrMalformedParametersAnswer400WithJson) {
  // "+++" decodes to three spaces and so holds no word to search for. A limit that is empty, zero,
  // negative, fractional or not a number is refused and not replaced by the default, unlike one
  // that is merely too large.
  const char* targets[] = {
      "/search",
      "/search?limit=5",
      "/search?keywords=",
      "/search?keywords=+++",
      "/search?keywords=%FF%FE",  // not UTF-8
      "/search?keywords=love&limit=",
      "/search?keywords=love&limit=0",
      "/search?keywords=love&limit=-3",
      "/search?keywords=love&limit=1.5",
      "/search?keywords=love&limit=ten",
  };
  for (const char* target : targets) {
    httplib::Result res = service_->Client().Get(target);
    ASSERT_TRUE(res) << target;
    EXPECT_EQ(res->status, 400) << target;
    rapidjson::Document json = ParseJson(res->body);
    ASSERT_TRUE(json.IsObject()) << target;
    EXPECT_EQ(json["code"].GetInt(), 400) << target;
    EXPECT_TRUE(json["msg"].IsString()) << target;
  }
}

TEST(SearchLimitTest, DefaultIs30AndAtMost100AreListed) {
  TempDir folder;
  // 105 songs are more than the most that may be listed, so the cap and the full count can be told
  // apart.
  for (int i = 0; i < 105; ++i) {
    char name[32];
    // The zero padding makes text order equal number order: "Filler 009" comes before "Filler
    // 010", whereas unpadded "Filler 10" would come before "Filler 9".
    std::snprintf(name, sizeof name, "Filler %03d", i);
    MakeSong(folder.path() / (std::string(name) + ".mp3"), {name, {"Band"}, "Album"}, 0.2);
  }
  RunningService service(folder.path());
  // Each query suffix is paired with the rows expected: no limit gives 30, 100 is met exactly, and
  // 500 is cut to 100 without an error.
  struct Case {
    const char* query;
    size_t rows;
  } cases[] = {{"", 30}, {"&limit=12", 12}, {"&limit=100", 100}, {"&limit=500", 100}, {"&limit=1", 1}};
  for (const Case& c : cases) {
    httplib::Result res = service.Client().Get((std::string("/search?keywords=filler") + c.query).c_str());
    ASSERT_TRUE(res);
    rapidjson::Document json = ParseJson(res->body);
    const auto& songs = json["result"]["songs"];
    EXPECT_EQ(songs.Size(), c.rows) << c.query;
    EXPECT_EQ(json["result"]["songCount"].GetUint64(), 105u) << "every match is counted";
    // Equal matches come in title order.
    for (unsigned i = 1; i < songs.Size(); ++i)
      EXPECT_LT(std::string(songs[i - 1]["name"].GetString()), songs[i]["name"].GetString());
  }
}

}  // namespace
}  // namespace library_test
