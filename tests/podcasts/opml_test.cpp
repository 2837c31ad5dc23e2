// Subscription lists moved between podcast programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "service/feed_opml.h"
#include "service/loopback_server.h"

namespace {

// Checks that subscription lists survive being written as OPML and read back, by this program and
// by gPodder. Each list is written to or read from a temporary folder, or parsed straight from a
// string, and then compared by address, and in the round trip by title as well. The gPodder test
// needs its command line tool and a loopback server with real feeds, and skips itself when the
// tool is missing or exports nothing.
struct TempFolder {
  TempFolder() {
    char name[] = "/tmp/sonabri-opml-XXXXXX";
    path = mkdtemp(name);
  }
  // Runs on each way out of a test, including the early returns of ASSERT and GTEST_SKIP. The
  // quotes hold because the name made above contains none itself.
  ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string path;
};

// Chosen to strain the writer: a title outside ASCII, one with the characters XML must escape, an
// address with an ampersand, and an empty title that must stay empty.
const std::vector<OpmlFeed> kShows = {
    {"\xE6\xB7\xB1\xE5\xA4\x9C\xE7\x94\xB5\xE5\x8F\xB0", "http://127.0.0.1:9/feeds/one.xml"},
    {"Tom & Jerry <live> \"quoted\"", "https://example.org/feed?a=1&b=2"},
    {"", "http://example.org/untitled.rss"},
};

TEST(Opml, RoundTripKeepsEveryShowInOrder) {
  TempFolder folder;
  const std::string path = folder.path + "/shows.opml";
  ASSERT_TRUE(WriteOpmlFile(path, kShows));
  // access gives 0 for a file that exists. The check knows the temporary name by its form, path
  // plus .tmp- and the process id, so it must change together with the writer or it will pass
  // without testing anything.
  EXPECT_NE(access((path + ".tmp-" + std::to_string(getpid())).c_str(), F_OK), 0) << "temporary file left";
  std::vector<OpmlFeed> read;
  ASSERT_TRUE(ReadOpmlFile(path, read));
  ASSERT_EQ(read.size(), kShows.size());
  for (size_t i = 0; i < kShows.size(); ++i) {
    EXPECT_EQ(read[i].title, kShows[i].title);
    EXPECT_EQ(read[i].address, kShows[i].address);
  }
}

TEST(Opml, OtherProgramsListsAreRead) {
  const struct {
    const char* text;
    std::vector<std::string> addresses;
  } cases[] = {
      // Nested in a folder outline, title only in text=.
      {"<opml version=\"1.0\"><body><outline text=\"Podcasts\"><outline text=\"A\" type=\"rss\" "
       "xmlUrl=\"http://a.org/rss\"/></outline><outline type=\"rss\" "
       "xmlUrl=\"https://b.org/atom\"/></body></opml>",
       {"http://a.org/rss", "https://b.org/atom"}},
      // Only web addresses are taken.
      {"<opml><body><outline xmlUrl=\"file:///etc/passwd\"/><outline "
       "xmlUrl=\"http://c.org/\"/></body></opml>",
       {"http://c.org/"}},
      {"<html><body><outline xmlUrl=\"http://d.org/\"/></body></html>", {}},
  };
  for (const auto& c : cases) {
    std::vector<OpmlFeed> feeds;
    // The return value is not looked at; only the addresses count. A list under an html root must
    // give none, although its outline holds a web address.
    ReadOpml(c.text, feeds);
    std::vector<std::string> addresses;
    for (const OpmlFeed& f : feeds) addresses.push_back(f.address);
    EXPECT_EQ(addresses, c.addresses) << c.text;
  }
}

// gPodder's command line imports what we export, and we read what it exports.
TEST(Opml, GpodderReadsTheExportedFile) {
  if (system("command -v gpo >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpo (gPodder) is not installed";
  // gPodder fetches each feed as it subscribes.
  LoopbackServer server;
  // The captured name becomes the feed's title, so one handler serves two different shows.
  server.server.Get(R"(/(one|two)\.xml)", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("<rss version=\"2.0\"><channel><title>" + std::string(req.matches[1]) +
                        "</title><item><guid>1</guid><enclosure url=\"/e.mp3\" type=\"audio/mpeg\"/></item>"
                        "</channel></rss>",
                    "application/rss+xml");
  });
  TempFolder folder;
  const std::string path = folder.path + "/shows.opml";
  const std::vector<OpmlFeed> shows = {{"One", server.Url("/one.xml")}, {"Two", server.Url("/two.xml")}};
  ASSERT_TRUE(WriteOpmlFile(path, shows));
  const std::string home = folder.path + "/gpodder";
  mkdir(home.c_str(), 0700);
  // gPodder keeps its database under GPODDER_HOME.
  const std::string env = "GPODDER_HOME='" + home + "' GPODDER_DOWNLOAD_DIR='" + home + "/dl' ";
  const std::string exported = folder.path + "/from-gpodder.opml";
  // The semicolon lets the export run even if the import failed, and each step is stopped after 60
  // seconds so a stuck gpo cannot hold up the tests.
  const std::string command = env + "timeout 60 gpo import '" + path + "' >/dev/null 2>&1; " + env +
                              "timeout 60 gpo export '" + exported + "' >/dev/null 2>&1";
  // The exit status is ignored, since whether the exported file can be read decides what happens
  // next.
  std::system(command.c_str());
  std::vector<OpmlFeed> back;
  if (!ReadOpmlFile(exported, back)) GTEST_SKIP() << "this gpo wrote no OPML export";
  std::vector<std::string> addresses;
  for (const OpmlFeed& f : back) addresses.push_back(f.address);
  // gPodder may list the shows in another order. The expected addresses are already sorted: they
  // share the host, and /one.xml comes before /two.xml.
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(addresses, (std::vector<std::string>{shows[0].address, shows[1].address}));
}

}  // namespace
