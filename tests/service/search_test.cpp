// The song search: request path, reply to rows, result table, clock texts.
#include <gtest/gtest.h>

#include "loopback_server.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/search.h"

namespace {

// Follows a search from keyword to table: SearchPath builds the request, FetchResults sends it to
// ApiBase, and FillResults turns the reply into rows of SearchResults. ResultCount says how many
// of those rows belong to the latest search, since older rows stay in the table behind them. These
// are globals, so the fixture resets them before each test. Replies are UTF-8 while rows hold GBK:
// u8 literals stand for what the service sends, and plain Chinese literals, which the build must
// encode as GBK, for what the player stores.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A reply shaped like the music service's, with members the player never reads.
const std::string kRealReply = Utf8(
    u8R"({
  "code": 200,
  "result": {
    "hasMore": true, "songCount": 300,
    "songs": [
      {"id": 186016, "name": "晴天", "duration": 269000, "fee": 8, "mvid": 0, "status": 0,
       "artists": [{"id": 6452, "name": "周杰伦", "picUrl": null, "alias": [], "img1v1": 0},
                   {"id": 1, "name": "Second"}],
       "album": {"id": 18905, "name": "叶惠美", "artist": {"id": 0, "name": ""}, "publishTime": 1059580800000,
                 "size": 11, "copyrightId": 1007, "status": 1, "picId": 2946691234868155, "mark": 0},
       "copyrightId": 1007, "rtype": 0, "ftype": 0, "rUrl": null},
      {"id": 3000000000, "name": "Love Song", "duration": 215000,
       "artists": [{"name": "Band"}], "album": {"name": "First Album"}, "alias": ["x"], "transNames": null}
    ]
  }
})");

// Takes the text of a whole JSON array, brackets included, or any other value a test wants in the
// place of songs.
std::string SongsReply(const std::string& songsJson) { return R"({"result":{"songs":)" + songsJson + "}}"; }

// Song i gets id 1000 + i, the prefix followed by i as its name, and a duration of i seconds;
// artists and album are left out.
std::string NumberedSongs(int count, const std::string& prefix) {
  std::string songs = "[";
  for (int i = 0; i < count; ++i) {
    if (i) songs += ",";
    songs += R"({"id":)" + std::to_string(1000 + i) + R"(,"name":")" + prefix + std::to_string(i) +
             R"(","duration":)" + std::to_string(i * 1000) + "}";
  }
  return songs + "]";
}

class SearchTest : public ::testing::Test {
 protected:
  // Clearing ResultCount alone would not do: rows from an earlier test would remain in the table
  // and alter the size checks.
  void SetUp() override {
    SearchResults.clear();
    ResultCount = 0;
    SearchKeyword.clear();
  }
};

// The keyword arrives as GBK and is converted before escaping: the GBK bytes D6 DC become E5 91 A8
// in UTF-8, hence %E5%91%A8. A space turns into a plus, so a real plus has to be escaped as %2B.
TEST_F(SearchTest, SearchPathEncodesTheKeywordAsUtf8) {
  struct Case {
    const char* keyword;
    const char* path;
  } cases[] = {
      {"love song", "/search?limit=12&keywords=love+song"},
      {"\xD6\xDC", "/search?limit=12&keywords=%E5%91%A8"},
      {"周杰伦", "/search?limit=12&keywords=%E5%91%A8%E6%9D%B0%E4%BC%A6"},
      {"a+b/c", "/search?limit=12&keywords=a%2Bb%2Fc"},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchPath(c.keyword), c.path) << c.path;
}

TEST_F(SearchTest, FillsRowsFromARealShapedReply) {
  ASSERT_EQ(FillResults(kRealReply), 2);
  EXPECT_EQ(ResultCount, 2);
  // Table keys start at 0 while the number shown in the row starts at 1.
  const ResultRow& first = SearchResults.at(0);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.songId, 186016);
  EXPECT_EQ(first.title, "晴天") << "titles are stored as GBK";
  EXPECT_EQ(first.artist, "周杰伦") << "only the first artist is shown";
  EXPECT_EQ(first.album, "叶惠美");
  // 269000 ms is 269 seconds, 4 * 60 + 29.
  EXPECT_EQ(first.durationText, "04:29");
  const ResultRow& second = SearchResults.at(1);
  EXPECT_EQ(second.number, 2);
  EXPECT_EQ(second.songId, 3000000000LL) << "a 64-bit id must not lose its high bits";
  EXPECT_EQ(second.title, "Love Song");
  EXPECT_EQ(second.durationText, "03:35");
}

// Each reply either fails to parse as strict JSON or lacks a non-empty songs array at
// result.songs. Both kinds end the same way, with no rows and no error to handle.
TEST_F(SearchTest, UnusableRepliesGiveNoRows) {
  const char* replies[] = {
      "",
      "<html><body>502 Bad Gateway</body></html>",
      R"({"result":{"songs":[{"id":1})",                 // cut short
      R"({"result":{"songs":[]}})",                      // no songs
      R"([{"result":{"songs":[{"id":1}]}}])",            // root is an array
      R"({"result":[{"songs":[{"id":1}]}]})",            // result is an array
      R"({"result":{"songs":{"id":1}}})",                // songs is an object
      R"({"songs":[{"id":1}]})",                         // no result
      R"({"Result":{"songs":[{"id":1}]}})",              // keys are case-sensitive
      R"({"result":{"songs":[{"id":1}]}} x)",            // trailing garbage
      R"({"result":{"songs":[{"id":1},]}})",             // trailing comma
      R"({/*c*/"result":{"songs":[{"id":1}]}})",         // comment
      "{\"result\":{\"songs\":[{\"name\":\"\xFF\"}]}}",  // invalid UTF-8
  };
  for (const char* reply : replies) {
    // A value no reply here could produce, so the zero checked below must have been written by
    // FillResults.
    ResultCount = 99;
    EXPECT_EQ(FillResults(reply), 0) << reply;
    EXPECT_EQ(ResultCount, 0) << reply;
  }
}

// The brackets are nested once from the root and once inside songs, so the depth limit has to hold
// wherever the nesting begins.
TEST_F(SearchTest, DeeplyNestedReplyIsRejectedWithoutCrashing) {
  std::string nested(200000, '[');
  EXPECT_EQ(FillResults(nested), 0);
  EXPECT_EQ(FillResults(R"({"result":{"songs":)" + nested), 0);
}

// One bad field never costs the whole song: the row is still made, with 0, an empty text or 00:00
// in that field's place. Numbers have to be written as integers, so 123.0 and 1e3 give 0 although
// their values are whole. Ids are signed 64-bit, which makes 2^63 the first positive one that no
// longer fits. The long duration is 3000000000 / 60000 = 50000 minutes.
TEST_F(SearchTest, MistypedFieldsGiveDefaults) {
  struct Case {
    const char* name;
    std::string song;
    int64_t songId;
    std::string title, artist, album, durationText;
  } cases[] = {
      {"not an object", "42", 0, "", "", "", "00:00"},
      {"empty object", "{}", 0, "", "", "", "00:00"},
      {"id as a string", R"({"id":"123"})", 0, "", "", "", "00:00"},
      {"id with a fraction", R"({"id":123.0})", 0, "", "", "", "00:00"},
      {"id with an exponent", R"({"id":1e3})", 0, "", "", "", "00:00"},
      {"negative id", R"({"id":-7})", -7, "", "", "", "00:00"},
      {"largest 64-bit id", R"({"id":9223372036854775807})", INT64_MAX, "", "", "", "00:00"},
      {"id 2^63 does not fit", R"({"id":9223372036854775808})", 0, "", "", "", "00:00"},
      {"id 2^64-1 does not fit", R"({"id":18446744073709551615})", 0, "", "", "", "00:00"},
      {"name as a number", R"({"name":5})", 0, "", "", "", "00:00"},
      {"no artists", R"({"name":"t"})", 0, "t", "", "", "00:00"},
      {"empty artists", R"({"artists":[]})", 0, "", "", "", "00:00"},
      {"first artist a string", R"({"artists":["A",{"name":"B"}]})", 0, "", "", "", "00:00"},
      {"first artist without a name", R"({"artists":[{},{"name":"B"}]})", 0, "", "", "", "00:00"},
      {"artists an object", R"({"artists":{"name":"A"}})", 0, "", "", "", "00:00"},
      {"album a string", R"({"album":"X"})", 0, "", "", "", "00:00"},
      {"album name a number", R"({"album":{"name":1}})", 0, "", "", "", "00:00"},
      {"duration a string", R"({"duration":"60000"})", 0, "", "", "", "00:00"},
      {"duration with an exponent", R"({"duration":6e4})", 0, "", "", "", "00:00"},
      {"64-bit duration", R"({"duration":3000000000})", 0, "", "", "", "50000:00"},
      {"duplicate keys: the first counts", R"({"id":1,"name":"first","id":2,"name":"second"})", 1, "first",
       "", "", "00:00"},
  };
  for (const auto& c : cases) {
    // Every case fills row 0, so the previous case's row is removed first and cannot supply the
    // expected values.
    SearchResults.clear();
    ASSERT_EQ(FillResults(SongsReply("[" + c.song + "]")), 1) << c.name;
    const ResultRow& row = SearchResults.at(0);
    EXPECT_EQ(row.number, 1) << c.name;
    EXPECT_EQ(row.songId, c.songId) << c.name;
    EXPECT_EQ(row.title, c.title) << c.name;
    EXPECT_EQ(row.artist, c.artist) << c.name;
    EXPECT_EQ(row.album, c.album) << c.name;
    EXPECT_EQ(row.durationText, c.durationText) << c.name;
  }
}

TEST_F(SearchTest, TitleGbkLacksArrivesAsDefaultCharacter) {
  // The emoji as a JSON escape pair, the Thai letter as raw UTF-8.
  const std::string songs = Utf8(u8R"([{"name":"晴\uD83D\uDE00天 )") + "\xE0\xB8\x81" + R"("}])";
  ASSERT_EQ(FillResults(SongsReply(songs)), 1);
  // Each character GBK lacks becomes one question mark, however it was written: the escape pair is
  // a single character, and so are the three bytes of the Thai letter.
  EXPECT_EQ(SearchResults.at(0).title, "晴?天 ?");
}

// A reply may carry megabytes of name: the rows keep what a column can show,
// cut between characters.
TEST_F(SearchTest, LongSongTextsAreCutBetweenCharacters) {
  const std::string huge(10 * 1024 * 1024, 'a');
  std::string chinese;
  // The count has to exceed MaxSongTextCharacters, or the artist would not be cut at all.
  for (int i = 0; i < 300; ++i) chinese += Utf8(u8"晴");
  const std::string song = R"({"name":")" + huge + R"(","artists":[{"name":")" + chinese +
                           R"("}],"album":{"name":"x)" + huge + R"("}})";
  ASSERT_EQ(FillResults(SongsReply("[" + song + "]")), 1);
  const ResultRow& row = SearchResults.at(0);
  EXPECT_EQ(row.title, std::string(MaxSongTextCharacters, 'a'));
  // The leading x takes one of the allowed characters, leaving room for one fewer a.
  EXPECT_EQ(row.album, "x" + std::string(MaxSongTextCharacters - 1, 'a'));
  std::string gbk;
  // Built from a plain literal, so it is GBK at two bytes per character; the limit therefore
  // counts characters and not bytes.
  for (size_t i = 0; i < MaxSongTextCharacters; ++i) gbk += "晴";
  EXPECT_EQ(row.artist, gbk) << "a cut Chinese name must keep whole characters";
}

// The 31 songs kept are the first ones of the reply, so the last row has key 30 and holds song30.
TEST_F(SearchTest, MoreThanThirtyOneSongsFillOnlyThirtyOneRows) {
  EXPECT_EQ(FillResults(SongsReply(NumberedSongs(40, "song"))), MaxResultRows);
  EXPECT_EQ(ResultCount, 31);
  EXPECT_EQ(SearchResults.size(), 31u) << "rows past the page's 31 were made";
  EXPECT_EQ(SearchResults.at(30).title, "song30");
}

TEST_F(SearchTest, AShorterSearchLeavesLaterRowsAsTheyWere) {
  ASSERT_EQ(FillResults(SongsReply(NumberedSongs(12, "old"))), 12);
  // Only a recognisable value to compare with later; the test never uses it as a window.
  HWND fakeWindow = reinterpret_cast<HWND>(0x1234);
  // Stands in for what the page keeps in each row: its window, hover state and position. A later
  // search must leave these alone even in rows whose song it replaces.
  for (auto& [key, row] : SearchResults) {
    row.hwnd = fakeWindow;
    row.hovered = key == 1;
    row.left = key;
  }
  ASSERT_EQ(FillResults(SongsReply(NumberedSongs(3, "new"))), 3);
  EXPECT_EQ(ResultCount, 3);
  ASSERT_EQ(SearchResults.size(), 12u);
  // Keys 0 to 2 now hold new songs and 3 to 11 the old ones. The number and id checks are the same
  // for both, because NumberedSongs starts at 1000 each time.
  for (int32_t key = 0; key < 12; ++key) {
    const ResultRow& row = SearchResults.at(key);
    std::string expectedTitle = (key < 3 ? "new" : "old") + std::to_string(key);
    EXPECT_EQ(row.title, expectedTitle) << "row " << key;
    EXPECT_EQ(row.number, key + 1) << "row " << key;
    EXPECT_EQ(row.songId, 1000 + key) << "row " << key;
    EXPECT_EQ(row.hwnd, fakeWindow) << "row " << key << ": the search touched the row's window";
    EXPECT_EQ(row.hovered, key == 1 ? 1 : 0) << "row " << key;
    EXPECT_EQ(row.left, key) << "row " << key;
  }
}

TEST_F(SearchTest, FetchResultsAsksTheServiceAndFillsTheTable) {
  LoopbackServer s;
  std::string target;
  // The handler runs on the server's thread and writes target by reference; the test reads it only
  // after FetchResults has returned with the reply.
  s.server.Get("/search", [&](const httplib::Request& req, httplib::Response& res) {
    target = req.target;
    res.set_content(kRealReply, "application/json; charset=utf-8");
  });
  // The address is put back before anything is checked, so a failed check cannot leave later tests
  // pointing at this server.
  std::string savedBase = ApiBase;
  ApiBase = s.Host();
  int32_t count = FetchResults("周杰伦 晴天");
  ApiBase = savedBase;
  EXPECT_EQ(count, 2);
  // The limit stays at 12 and the whole GBK keyword, space included, goes out as UTF-8.
  EXPECT_EQ(target, "/search?limit=12&keywords=%E5%91%A8%E6%9D%B0%E4%BC%A6+%E6%99%B4%E5%A4%A9");
  // The keyword is kept as it was passed in, not in its UTF-8 or escaped form.
  EXPECT_EQ(SearchKeyword, "周杰伦 晴天");
  EXPECT_EQ(SearchResults.at(0).title, "晴天");
}

TEST_F(SearchTest, FetchResultsFromAnUnreachableServiceGivesNoRowsButKeepsTheKeyword) {
  ASSERT_EQ(FillResults(SongsReply(NumberedSongs(5, "old"))), 5);
  // Bound but not listening, the socket makes connections fail, and while it lives it keeps the
  // port from being given to another server.
  RawSocket closed(false);
  std::string savedBase = ApiBase;
  ApiBase = closed.Url("").substr(7);  // host:port of a port that refuses
  EXPECT_EQ(FetchResults("nothing"), 0);
  ApiBase = savedBase;
  // Readers must go by ResultCount and not by the size of the table, which still has five rows
  // here.
  EXPECT_EQ(ResultCount, 0);
  EXPECT_EQ(SearchKeyword, "nothing");
  EXPECT_EQ(SearchResults.at(4).title, "old4") << "old rows stay, just not live";
}

// Milliseconds are dropped, not rounded: 59999 is still 00:59. Minutes run on past 59 instead of
// becoming hours, so 6000000 ms is 100:00. The largest case is 2^32 seconds, which no 32-bit count
// could hold: 71582788 * 60 + 16.
TEST(FormatClock, MinutesAndSeconds) {
  struct Case {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, "00:00"},
      {999, "00:00"},
      {1000, "00:01"},
      {59999, "00:59"},
      {60000, "01:00"},
      {61500, "01:01"},
      {215000, "03:35"},
      {600000, "10:00"},
      {3599999, "59:59"},
      {3600000, "60:00"},
      {6000000, "100:00"},
      {-5000, "00:0-5"},
      {4294967296000LL, "71582788:16"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatClock(c.ms), c.text) << c.ms;
}

// 3000000000 is above the signed 32-bit maximum of 2147483647, so an id narrowed on its way into
// the address would show up as another number.
TEST(Endpoints, SongAddressesKeep64BitIds) {
  EXPECT_EQ(SongDetailPath(3000000000LL), "/song/detail?ids=3000000000");
  std::string stream = SongStreamUrl(3000000000LL);
  EXPECT_NE(stream.find("/song/media/outer/url?id=3000000000.mp3"), std::string::npos) << stream;
  // The variable can change the stream's base address, so the full address is compared only when
  // it is unset; the path and id are checked either way.
  if (!getenv("SONABRI_MEDIA_BASE")) {
    EXPECT_EQ(stream, "http://127.0.0.1:4917/song/media/outer/url?id=3000000000.mp3");
  }
}

}  // namespace
