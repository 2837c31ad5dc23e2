// HTTP access against real servers on loopback.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "loopback_server.h"
#include "service/http.h"

namespace {

// A 404 page comes back like any other body with error 0, so a caller can't tell it from success
// by the error field.
TEST(HttpGet, ReturnsTheBodyWhateverTheStatus) {
  LoopbackServer s;
  s.server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"a\":1}", "application/json");
  });
  s.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("<html><body>Not Found</body></html>", "text/html");
  });
  s.server.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
    // The length is given because the body holds zero bytes. Without it the string would end after
    // PNG, and a reply cut at the first zero would go unnoticed.
    res.set_content(std::string("\x89PNG\0\0\x01", 7), "image/png");
  });
  struct Case {
    const char* path;
    std::string body;
  } cases[] = {
      {"/ok", "{\"a\":1}"},
      {"/missing", "<html><body>Not Found</body></html>"},
      {"/binary", std::string("\x89PNG\0\0\x01", 7)},
  };
  for (const auto& c : cases) {
    HttpReply reply = HttpGet(s.Url(c.path));
    EXPECT_EQ(reply.text, c.body) << c.path;
    EXPECT_EQ(reply.error, 0) << c.path << ": an HTTP status is not a transfer error";
  }
}

TEST(HttpGet, SendsAPlainRequestWithCurlsUserAgent) {
  LoopbackServer s;
  httplib::Headers seen;
  s.server.Get("/x", [&](const httplib::Request& req, httplib::Response& res) {
    // Copied out of the handler, as the request does not outlive it. HttpGet returns after the
    // reply, so the headers are there to check by then.
    seen = req.headers;
    res.set_content("x", "text/plain");
  });
  HttpGet(s.Url("/x"));
  auto agent = seen.find("User-Agent");
  ASSERT_NE(agent, seen.end());
  // Asks the linked library for its version, so the check holds with whichever curl is installed.
  EXPECT_EQ(agent->second, std::string("curl/") + curl_version_info(CURLVERSION_NOW)->version);
  EXPECT_EQ(seen.count("Cookie"), 0u);
  EXPECT_EQ(seen.count("Accept-Encoding"), 0u) << "no content encoding is asked for";
}

TEST(HttpGet, FailuresGiveEmptyTextAndTheTransferError) {
  RawSocket closed(false);  // bound, not listening: connections are refused
  HttpReply reply = HttpGet(closed.Url("/search"));
  EXPECT_EQ(reply.text, "");
  EXPECT_EQ(reply.error, CURLE_COULDNT_CONNECT);
}

TEST(HttpGet, RequestsShareNoCookies) {
  LoopbackServer s;
  // A starting value no request would send: if the second handler never ran, the final check would
  // fail instead of passing on an empty string.
  std::string cookieOnSecond = "<not asked>";
  s.server.Get("/first", [](const httplib::Request&, httplib::Response& res) {
    // Path=/ makes the cookie valid for /second too, so a shared cookie store would really send
    // it.
    res.set_header("Set-Cookie", "session=abc; Path=/");
    res.set_content("first", "text/plain");
  });
  s.server.Get("/second", [&](const httplib::Request& req, httplib::Response& res) {
    cookieOnSecond = req.get_header_value("Cookie");
    res.set_content("second", "text/plain");
  });
  EXPECT_EQ(HttpGet(s.Url("/first")).text, "first");
  EXPECT_EQ(HttpGet(s.Url("/second")).text, "second");
  EXPECT_EQ(cookieOnSecond, "") << "a cookie of the first reply was sent with the second request";
}

// /hop/N redirects to /hop/N-1; /hop/0 answers.
void ServeRedirectChain(LoopbackServer& s) {
  s.server.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The number in the path is the count of redirects left, so /hop/2 leads through /hop/1 to
    // /hop/0, which answers.
    int n = std::stoi(req.matches[1]);
    if (n == 0) {
      res.set_content("arrived", "text/plain");
    } else {
      res.set_redirect("/hop/" + std::to_string(n - 1));
    }
  });
}

// Both sides of the limit are tried: the fiftieth redirect is still followed, the fifty-first ends
// the transfer with an error and no text.
TEST(HttpGet, FollowsAtMostFiftyRedirects) {
  LoopbackServer s;
  ServeRedirectChain(s);
  struct Case {
    int hops;
    std::string text;
    int32_t error;
  } cases[] = {
      {1, "arrived", CURLE_OK},
      {50, "arrived", CURLE_OK},
      {51, "", CURLE_TOO_MANY_REDIRECTS},
  };
  for (const auto& c : cases) {
    HttpReply reply = HttpGet(s.Url("/hop/" + std::to_string(c.hops)));
    EXPECT_EQ(reply.text, c.text) << c.hops << " redirects";
    EXPECT_EQ(reply.error, c.error) << c.hops << " redirects";
  }
}

TEST(HttpGet, FetchesOnlyHttpAndHttps) {
  // The file really exists, so a client that did follow file URLs would return its text instead of
  // failing for lack of a file. The process id keeps parallel runs apart.
  auto secret = std::filesystem::temp_directory_path() / ("sonabri-secret-" + std::to_string(getpid()));
  std::ofstream(secret) << "secret";
  std::string fileUrl = "file://" + secret.string();
  LoopbackServer s;
  s.server.Get("/to-file",
               [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(fileUrl); });

  // The second URL is plain HTTP and only then redirects to the file, so the limit on protocols
  // must hold for redirects as well as for the first address.
  for (const std::string& url :
       {fileUrl, s.Url("/to-file"), std::string("ftp://127.0.0.1/x"), std::string("dict://127.0.0.1/x")}) {
    HttpReply reply = HttpGet(url);
    EXPECT_EQ(reply.text, "") << url;
    EXPECT_EQ(reply.error, CURLE_UNSUPPORTED_PROTOCOL) << url;
  }
  std::filesystem::remove(secret);
}

// Past 16 MB a transfer fails at once, whether the size was announced or the
// body never ends (not at the time-out), and what it received is let go.
TEST(HttpGet, BodiesAboveSixteenMegabytesFail) {
  constexpr size_t kCap = 16 * 1024 * 1024;
  LoopbackServer s;
  s.server.Get("/fits", [&](const httplib::Request&, httplib::Response& res) {
    // Exactly 16777216 bytes, which must still pass: the limit itself is allowed.
    res.set_content(std::string(kCap, 'x'), "application/octet-stream");
  });
  s.server.Get("/announced", [&](const httplib::Request&, httplib::Response& res) {
    // One byte over, with the size known from the header, so the transfer can be refused before
    // the body is read.
    res.set_content(std::string(kCap + 1, 'x'), "application/octet-stream");
  });
  s.server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    // Sent in chunks with no total size, so the client has to count for itself. The provider never
    // says it is done, and blocks of 64 KB reach the limit after 256 of them.
    res.set_chunked_content_provider("image/png", [](size_t, httplib::DataSink& sink) {
      static const std::string block(64 * 1024, 'x');
      return sink.write(block.data(), block.size());
    });
  });
  struct Case {
    const char* path;
    size_t size;
    int32_t error;
  } cases[] = {
      {"/fits", kCap, CURLE_OK},
      {"/announced", 0, CURLE_FILESIZE_EXCEEDED},
      {"/endless", 0, CURLE_WRITE_ERROR},
  };
  for (const auto& c : cases) {
    HttpReply reply = HttpGet(s.Url(c.path));
    EXPECT_EQ(reply.error, c.error) << c.path;
    EXPECT_EQ(reply.text.size(), c.size) << c.path;
    if (c.error != CURLE_OK) {
      // Looks at the capacity because a string that is merely cleared has size 0 but may keep its
      // megabytes.
      EXPECT_LT(reply.text.capacity(), 1024u) << c.path << ": a failed body is still held";
    }
  }
}

// Runs for as long as the client's own time-out, since nothing else ends the request.
TEST(HttpGet, ASilentServerIsCutOffByTheTimeOut) {
  RawSocket silent(true);  // accepts into its backlog, never answers
  HttpReply reply = HttpGet(silent.Url("/search"));
  EXPECT_EQ(reply.text, "");
  EXPECT_EQ(reply.error, CURLE_OPERATION_TIMEDOUT);
}

TEST(ApiGet, SendsThePathUnchangedOverPlainHttp) {
  LoopbackServer s;
  std::string target;
  s.server.Get("/search", [&](const httplib::Request& req, httplib::Response& res) {
    // The target is the request line's path and query before decoding, so a changed escape or plus
    // sign would show.
    target = req.target;
    res.set_content("found", "text/plain");
  });
  // ApiBase is global: it is pointed at the test server for one call and put back before the
  // checks.
  std::string savedBase = ApiBase;
  ApiBase = s.Host();
  HttpReply reply = ApiGet("/search?limit=12&keywords=love+song%E5%91%A8");
  ApiBase = savedBase;
  EXPECT_EQ(reply.text, "found");
  EXPECT_EQ(target, "/search?limit=12&keywords=love+song%E5%91%A8") << "the query was re-encoded";
}

TEST(ApiGet, DefaultsToTheLocalMusicService) {
  // With the variable set, the base address may differ from the default tested here.
  if (getenv("SONABRI_API_HOST")) GTEST_SKIP() << "SONABRI_API_HOST is set";
  EXPECT_EQ(ApiBase, "127.0.0.1:4917");
}

}  // namespace
