// Feeds read as podcast programs meet them: fixtures written from the RSS 2.0,
// iTunes-namespace and Atom documents, served over loopback.
#include <gtest/gtest.h>
#include <libxml/parserInternals.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "service/feed.h"
#include "service/feed_fetch.h"
#include "service/loopback_server.h"

namespace {

// Checks the feed reader at two levels: whole documents fetched over HTTP from a loopback server,
// and single helpers called directly with small inputs. The fixture test registers one handler per
// row of a table, fetches each address and compares the parsed feed with that row field by field,
// after filling in the server's address. The other tests are tables too, pairing an input with the
// value a parser must return, where 0 or an empty string stands for input it will not take. The
// entity test also swaps a process-wide libxml2 hook, so it puts the old one back before it checks
// anything.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(SONABRI_SOURCE_DIR) + "/tests/podcasts/feeds/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be opened gives an empty string here, not an error, so a wrong fixture name
  // shows up later as a failed fetch or comparison.
  return text.str();
}

// "{base}" in an expectation stands for the loopback server's http://host:port.
std::string WithBase(std::string text, const std::string& base) {
  // The 6 is the length of "{base}". Each round searches from the start again, which ends only
  // because the address put in does not itself contain the marker.
  for (size_t at; (at = text.find("{base}")) != std::string::npos;) text.replace(at, 6, base);
  return text;
}

// published counts seconds since 1970 and durationMs milliseconds, so an hour is 3600000. In the
// texts only guid and url may hold "{base}", since only those two go through WithBase.
struct ExpectedEpisode {
  const char* guid;
  const char* title;
  int64_t published;
  const char* url;
  const char* type;
  int64_t length;
  int64_t durationMs;
  const char* description;
};

struct FeedCase {
  const char* file;
  const char* contentType;
  const char* title;
  const char* author;
  const char* picture;
  const char* description;
  std::vector<ExpectedEpisode> episodes;
};

// Episodes stand in the order the reader must return them, because they are compared by index. A
// duration of 1:02:03 is 3600 + 120 + 3 = 3723 seconds, written 3723000. Where a row's guid equals
// its url, the enclosure address itself is expected to identify the episode.
const FeedCase kFeeds[] = {
    {"rss_itunes.xml",
     "application/rss+xml",
     "\xE6\xB7\xB1\xE5\xA4\x9C\xE7\x94\xB5\xE5\x8F\xB0",
     "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E",
     "{base}/feeds/art/cover.jpg",
     "Tom & Jerry's late show",
     {
         {"ep-1", "\xE7\xAC\xAC\xE4\xB8\x80\xE9\x9B\x86", 1033563600, "http://cdn.example.org/ep1.mp3",
          "audio/mpeg", 12345678, 3600000, "Hello\nworld & more"},
         {"ep-2", "Second & last", 1704414600, "{base}/feeds/media/ep2.mp3", "audio/mpeg", 0, 3570000,
          "Notes here"},
         {"ep-3", "Third", 920998800, "{base}/abs/ep3.bin", "application/octet-stream", 99, 3723000, ""},
         {"http://cdn.example.org/bare.ogg", "", 0, "http://cdn.example.org/bare.ogg", "audio/ogg", 0, 0, ""},
     }},
    {"atom.xml",
     "application/atom+xml",
     "Atom Talks",
     "Ada",
     "{base}/logo.png",
     "Weekly talks",
     {
         {"urn:uuid:1225c695-cfb8-4ebb-aaaa-80da344efa6a", "Talk one", 1071336602, "{base}/feeds/talks/1.mp3",
          "audio/mpeg", 1337, 0, "First & best"},
         {"tag:example.org,2021:2", "Talk two", 1622505600, "https://cdn.example.org/2.ogg", "audio/ogg", 0,
          0, "Plain words"},
     }},
    {"rss_plain.xml",
     "text/plain",
     "Plain Show",
     "editor@example.org (Ed)",
     "{base}/feeds/pictures/show.png",
     "Served as text/plain",
     {
         {"{base}/feeds/ep.mp3", "Only one", 1622505600, "{base}/feeds/ep.mp3", "audio/mpeg", 10, 0, ""},
     }},
};

TEST(Feeds, EachFixtureReadsAsItsDocumentSays) {
  LoopbackServer server;
  for (const FeedCase& c : kFeeds) {
    // The handler keeps a reference to the table row, not a copy. That holds because kFeeds lives
    // as long as the program, and the fixture is read only when the request arrives.
    server.server.Get(std::string("/feeds/") + c.file, [&c](const httplib::Request&, httplib::Response& res) {
      res.set_content(ReadFixture(c.file), c.contentType);
    });
  }
  const std::string base = server.Url("");
  for (const FeedCase& c : kFeeds) {
    SCOPED_TRACE(c.file);
    // The two empty strings are the ETag and Last-Modified of an earlier fetch; with none to send,
    // the server is asked for the whole document.
    FeedFetch fetch = FetchFeed({server.Url(std::string("/feeds/") + c.file), "", ""});
    ASSERT_EQ(fetch.outcome, FeedOutcome::Fetched) << fetch.fault;
    const Feed& feed = fetch.feed;
    EXPECT_EQ(feed.title, c.title);
    EXPECT_EQ(feed.author, c.author);
    EXPECT_EQ(feed.picture, WithBase(c.picture, base));
    EXPECT_EQ(feed.description, c.description);
    // This has to be an ASSERT: the loop below indexes feed.episodes by the expected count and
    // would run past the end of a shorter list.
    ASSERT_EQ(feed.episodes.size(), c.episodes.size())
        << "duplicate guids, items without a web enclosure are left out";
    for (size_t i = 0; i < c.episodes.size(); ++i) {
      const ExpectedEpisode& want = c.episodes[i];
      const FeedEpisode& got = feed.episodes[i];
      SCOPED_TRACE(want.guid);
      EXPECT_EQ(got.guid, WithBase(want.guid, base));
      EXPECT_EQ(got.title, want.title);
      EXPECT_EQ(got.published, want.published);
      EXPECT_EQ(got.url, WithBase(want.url, base));
      EXPECT_EQ(got.type, want.type);
      EXPECT_EQ(got.length, want.length);
      EXPECT_EQ(got.durationMs, want.durationMs);
      EXPECT_EQ(got.description, want.description);
    }
  }
}

// A bare number is seconds and may exceed 59, while fields after a colon must stay below 60: 59:30
// is 59 * 60 + 30 = 3570 seconds, but 12:99 and 1:60:00 give 0. Blanks around the number are
// ignored and a fraction is kept, so 90.5 becomes 90500. Empty fields, a fourth field, a minus
// sign or words also give 0.
TEST(Feeds, DurationsInEveryForm) {
  const struct {
    const char* text;
    int64_t ms;
  } cases[] = {
      {"3600", 3600000},
      {"59:30", 3570000},
      {"1:02:03", 3723000},
      {"01:02:03", 3723000},
      {" 45 ", 45000},
      {"90.5", 90500},
      {"0:07", 7000},
      {"12:99", 0},
      {"1:2:3:4", 0},
      {"", 0},
      {"ten minutes", 0},
      {"-5", 0},
      {"5:", 0},
      {":30", 0},
      {"1:60:00", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFeedDuration(c.text), c.ms) << '"' << c.text << '"';
}

// The first six rows name the same instant in different zones and styles: 15:00 +0200, 08:00 EST
// and 21:00 +08:00 are all 13:00 GMT. Fractions of a second are dropped and the year 02 means
// 2002. A date without a time is midnight UTC, 13 * 3600 = 46800 seconds earlier. Text that is no
// date gives 0.
TEST(Feeds, DatesOfRssAndAtom) {
  const struct {
    const char* text;
    int64_t seconds;
  } cases[] = {
      {"Wed, 02 Oct 2002 13:00:00 GMT", 1033563600},
      {"Wed, 02 Oct 2002 15:00:00 +0200", 1033563600},
      {"02 Oct 2002 08:00 EST", 1033563600},
      {"Wed, 2 Oct 02 13:00:00 Z", 1033563600},
      {"2002-10-02T13:00:00Z", 1033563600},
      {"2002-10-02T21:00:00.123+08:00", 1033563600},
      {"2002-10-02", 1033516800},
      {"yesterday", 0},
      {"Wed, 02 Foo 2002 13:00:00 GMT", 0},
      {"2002-13-02T13:00:00Z", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFeedDate(c.text), c.seconds) << c.text;
}

// Paragraphs are parted by a newline while inline tags vanish, runs of white space shrink to one
// blank, and style and script go together with their contents. A stray ampersand or an unknown
// entity stays as written. &#0; turns into replacement bytes, as a real NUL would cut the text
// short wherever it is read as a C string.
TEST(Feeds, DescriptionsBecomePlainText) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>One</p><p>Two</p>", "One\nTwo"},
      {"a &lt;b&gt; &#x4E2D;&#25991; &quot;q&quot;", "a <b> \xE4\xB8\xAD\xE6\x96\x87 \"q\""},
      {"  spaced \n\t out  ", "spaced out"},
      {"<style>p{}</style>kept<script>x()</script>", "kept"},
      {"AT&T & &unknown; &#0;", "AT&T & &unknown; \xEF\xBF\xBD"},
      {"<a href=\"x\">link</a> text", "link text"},
  };
  for (const auto& c : cases) EXPECT_EQ(FeedPlainText(c.html), c.text) << c.html;
}

// A relative reference replaces what follows the last slash of the base, and one starting with //
// borrows only the scheme. The scheme is matched without regard to case, yet the address is
// returned as written. Anything that ends up other than http or https gives an empty string,
// including a plain name resolved against a file: base, and so does an empty reference.
TEST(Feeds, AddressesResolveOnlyToTheWeb) {
  const struct {
    const char* base;
    const char* reference;
    const char* resolved;
  } cases[] = {
      {"http://h.org/a/feed.xml", "ep.mp3", "http://h.org/a/ep.mp3"},
      {"http://h.org/a/feed.xml", "../b/ep.mp3", "http://h.org/b/ep.mp3"},
      {"http://h.org/a/feed.xml", "//cdn.org/x.mp3", "http://cdn.org/x.mp3"},
      {"https://h.org/a/", "/x.mp3", "https://h.org/x.mp3"},
      {"http://h.org/a/", "HTTPS://other.org/y", "HTTPS://other.org/y"},
      {"http://h.org/a/", "file:///etc/passwd", ""},
      {"http://h.org/a/", "ftp://h.org/x.mp3", ""},
      {"file:///home/me/feed.xml", "ep.mp3", ""},
      {"http://h.org/a/", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveFeedAddress(c.base, c.reference), c.resolved) << c.reference;
}

// A global, because libxml2's loader hook is a bare function pointer with no room for the test's
// own data.
std::vector<std::string> loaderCalls;

// Returning null gives the parser nothing to read, so a request is noted without being fulfilled.
// The address may be null, and a std::string must not be built from that.
xmlParserInputPtr RecordingLoader(const char* url, const char*, xmlParserCtxtPtr) {
  loaderCalls.push_back(url ? url : "(null)");
  return nullptr;
}

// The document points at the same local file in three ways: as its external DTD, as a general
// entity and as a parameter entity. The parser must ask for none of them and still read the feed,
// with the references simply missing, so "T&leak;" becomes "T".
TEST(Feeds, AnEntityNamingALocalFileReadsNothingOfIt) {
  char folder[] = "/tmp/sonabri-feed-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so folder must be a writable array and not a
  // pointer to a literal.
  ASSERT_TRUE(mkdtemp(folder));
  const std::string secret = std::string(folder) + "/secret.txt";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // parser runs.
  std::ofstream(secret) << "LOCAL-SECRET-TEXT";
  const std::string uri = "file://" + secret;
  const std::string body =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE rss SYSTEM \"" + uri + "\" [\n <!ENTITY leak SYSTEM \"" + uri +
      "\">\n <!ENTITY % pleak SYSTEM \"" + uri +
      "\">\n %pleak;\n]>\n<rss version=\"2.0\"><channel><title>T&leak;</title>"
      "<description>&leak;</description><item><guid>g</guid><title>&leak;</title>"
      "<description>d&leak;</description>"
      "<enclosure url=\"http://h.org/e.mp3\" type=\"audio/mpeg\"/></item></channel></rss>";
  loaderCalls.clear();
  xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
  // The loader is shared by the whole process. No ASSERT may stand between this line and the one
  // restoring it, as an early return would leave the recorder in place for later tests.
  xmlSetExternalEntityLoader(RecordingLoader);
  Feed feed;
  const FeedFault fault = ParseFeed(body, "http://h.org/feed.xml", feed);
  xmlSetExternalEntityLoader(previous);
  // The file goes first, since rmdir removes only an empty folder. Both go before the checks, so a
  // failing one leaves nothing behind.
  unlink(secret.c_str());
  rmdir(folder);

  // The message is built only when the check fails, and then the list has a first element, so
  // front() is valid.
  EXPECT_TRUE(loaderCalls.empty()) << "the parser asked for " << loaderCalls.front();
  ASSERT_EQ(fault, FeedFault::None);
  EXPECT_EQ(feed.title, "T");
  EXPECT_EQ(feed.description, "");
  ASSERT_EQ(feed.episodes.size(), 1u);
  EXPECT_EQ(feed.episodes[0].title, "");
  EXPECT_EQ(feed.episodes[0].description, "d");
}

TEST(Feeds, LimitsAndWrongDocumentsAreRefusedWithAMessage) {
  std::string many = "<rss><channel><title>x</title>";
  // The <= makes MaxFeedItems + 1 items, one over the limit. They are empty, so the limit must
  // count items read and not episodes kept.
  for (size_t i = 0; i <= MaxFeedItems; ++i) many += "<item/>";
  many += "</channel></rss>";
  const struct {
    std::string body;
    FeedFault fault;
  } cases[] = {
      {std::string(MaxFeedBytes, ' '), FeedFault::TooLarge},
      {many, FeedFault::TooManyItems},
      {"<rss><channel>", FeedFault::NotXml},
      {"<html><body>not a feed</body></html>", FeedFault::NotFeed},
      {"<feed><title>Atom without its namespace</title></feed>", FeedFault::NotFeed},
  };
  for (const auto& c : cases) {
    Feed feed;
    // A body of exactly MaxFeedBytes is already expected to be too large. The message shows just
    // the first 60 characters because two of the bodies are huge.
    EXPECT_EQ(ParseFeed(c.body, "http://h.org/", feed), c.fault) << c.body.substr(0, 60);
    EXPECT_STRNE(FeedFaultText(c.fault), "");
    EXPECT_TRUE(feed.episodes.empty());
  }
}

}  // namespace
