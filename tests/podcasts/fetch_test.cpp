// Fetching feeds from loopback servers: moved feeds, conditional requests, refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "service/feed_fetch.h"
#include "service/loopback_server.h"

namespace {

// Fetches small feeds from a loopback server to pin down how FetchFeed treats redirects,
// validators and failures. Each test registers its handlers first, then calls FetchFeed with an
// address and the two validators of an earlier fetch, empty when there is none. What comes back is
// judged by its outcome, by the address to keep from now on and by the fault text. The enclosure
// address in this feed is relative on purpose, so the result shows which address it was resolved
// against.
const char kFeed[] =
    "<rss version=\"2.0\"><channel><title>Moved</title><item><guid>1</guid>"
    "<enclosure url=\"e.mp3\" type=\"audio/mpeg\"/></item></channel></rss>";

// /r/<n>/<status> answers <status> to /r/<n-1>/<status> ... down to /feed.
void ServeRedirects(LoopbackServer& server) {
  // The two groups are the redirects left and the status to use. /r/2/302 answers 302 to /r/1/302,
  // which answers 302 to /feed, so n is the exact number of redirects.
  server.server.Get(R"(/r/(\d+)/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int left = std::stoi(req.matches[1]);
    const int status = std::stoi(req.matches[2]);
    res.status = status;
    res.set_header("Location",
                   left > 1 ? "/r/" + std::to_string(left - 1) + "/" + std::to_string(status) : "/feed");
  });
  server.server.Get("/feed", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kFeed, "application/rss+xml");
  });
  server.server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.status = 301;
    res.set_header("Location", "file:///etc/passwd");
  });
  server.server.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "ftp://127.0.0.1/feed");
  });
  // A temporary redirect followed by a permanent one: two hops ending at /feed.
  server.server.Get("/mixed", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/r/1/301");
  });
}

// Five redirects are followed and a sixth fails the fetch. The kept address changes only when the
// chain is permanent from its start: /r/5/308 becomes /feed, while /mixed stays because its first
// hop is a 302. A failed fetch leaves the address as it was, even after several 301 answers.
TEST(FeedFetch, RedirectsAreFollowedUpToFiveAndPermanentOnesMoveTheFeed) {
  LoopbackServer server;
  ServeRedirects(server);
  const struct {
    const char* path;
    bool fetched;
    const char* address;  // where the feed is kept from now on
  } cases[] = {
      {"/r/1/301", true, "/feed"},     {"/r/5/308", true, "/feed"},   {"/r/2/302", true, "/r/2/302"},
      {"/r/1/307", true, "/r/1/307"},  {"/mixed", true, "/mixed"},    {"/r/6/301", false, "/r/6/301"},
      {"/to-file", false, "/to-file"}, {"/to-ftp", false, "/to-ftp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FeedFetch fetch = FetchFeed({server.Url(c.path), "", ""});
    EXPECT_EQ(fetch.outcome == FeedOutcome::Fetched, c.fetched) << fetch.fault;
    EXPECT_EQ(fetch.address, server.Url(c.address));
    if (c.fetched) {
      EXPECT_EQ(fetch.feed.title, "Moved");
      ASSERT_EQ(fetch.feed.episodes.size(), 1u);
      // Against the final /feed, e.mp3 becomes /e.mp3. Resolved against the address asked for,
      // /r/2/302 would wrongly give /r/2/e.mp3.
      EXPECT_EQ(fetch.feed.episodes[0].url, server.Url("/e.mp3")) << "resolved against where it was read";
    } else {
      EXPECT_FALSE(fetch.fault.empty());
    }
  }
}

TEST(FeedFetch, ConditionalRequestsAreAnsweredNotModified) {
  LoopbackServer server;
  // Counts the full answers. It is atomic because the handlers run on the server's threads while
  // the test reads and resets it.
  std::atomic<int> bodies{0};
  const std::string etag = "\"v1\"";
  const std::string modified = "Wed, 02 Oct 2002 13:00:00 GMT";
  server.server.Get("/etag", [&](const httplib::Request& req, httplib::Response& res) {
    // The quotes are part of an ETag, so the value must come back exactly as it was sent.
    if (req.get_header_value("If-None-Match") == etag) {
      res.status = 304;
      return;
    }
    ++bodies;
    res.set_header("ETag", etag);
    res.set_content(kFeed, "application/rss+xml");
  });
  server.server.Get("/modified", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("If-Modified-Since") == modified) {
      res.status = 304;
      return;
    }
    ++bodies;
    res.set_header("Last-Modified", modified);
    res.set_content(kFeed, "text/xml");
  });
  for (const char* path : {"/etag", "/modified"}) {
    SCOPED_TRACE(path);
    bodies = 0;
    FeedFetch first = FetchFeed({server.Url(path), "", ""});
    ASSERT_EQ(first.outcome, FeedOutcome::Fetched) << first.fault;
    // Each path sends just one of the two validators and the other stays empty, so joining them
    // gives the one that was sent.
    EXPECT_EQ(first.etag + first.lastModified, path == std::string("/etag") ? etag : modified);
    FeedFetch second = FetchFeed({first.address, first.etag, first.lastModified});
    EXPECT_EQ(second.outcome, FeedOutcome::NotModified) << second.fault;
    // The 304 handlers set no validators, so these values have to be carried over from the
    // request. Otherwise a third fetch would have nothing to send.
    EXPECT_EQ(second.etag, first.etag);
    EXPECT_EQ(second.lastModified, first.lastModified);
    EXPECT_EQ(bodies.load(), 1) << "the second request must have been conditional";
  }
}

TEST(FeedFetch, FailuresSayWhy) {
  LoopbackServer server;
  server.server.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.server.Get("/html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body>hi</body></html>", "text/html");
  });
  RawSocket closed(false);
  // The list covers a 404, a page that arrives well but is no feed, the raw socket's address, and
  // two schemes that are not fetched at all.
  const std::string addresses[] = {server.Url("/gone"), server.Url("/html"), closed.Url("/feed"),
                                   "file:///etc/passwd", "ftp://127.0.0.1/feed"};
  for (const std::string& address : addresses) {
    FeedFetch fetch = FetchFeed({address, "", ""});
    EXPECT_EQ(fetch.outcome, FeedOutcome::Failed) << address;
    EXPECT_FALSE(fetch.fault.empty()) << address;
    // A failure must not move the subscription, so the address given comes back unchanged.
    EXPECT_EQ(fetch.address, address);
  }
}

}  // namespace
