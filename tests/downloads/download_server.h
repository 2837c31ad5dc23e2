// A music service on loopback for the download tests: detail, lyrics, a cover
// and song streams that behave by id: whole (with ranges, an ETag and
// If-Range), stalled, cut, lying about their length, not audio, too large, or
// slow (each held open a while, so the test can count transfers at once).
#pragma once
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/player/music_api_fixture.h"

namespace download_test {

// OnThisMachine's detail names a file, as the local service's does over loopback.
enum SongId : int64_t { Whole = 1, Stalled, Cut, Lying, NotAudio, TooLarge, OnThisMachine, Slow = 20 };

constexpr char Etag[] = "\"v1\"";

inline std::string Tone() { return test_fixture::ToneMp3(10); }

class DownloadServer {
 public:
  // The song is made before any request thread could ask for it.
  DownloadServer() : tone_(Tone()), port_(server_.bind_to_any_port("127.0.0.1")) {
    Routes();
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~DownloadServer() {
    stopping_ = true;
    while (!server_.is_running()) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://" + Host() + path; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string StreamUrl(int64_t id) const {
    return Url("/song/media/outer/url?id=" + std::to_string(id) + ".mp3");
  }

  // What the stream requests asked for and how many ran at once at most.
  std::string LastRange() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastRange_;
  }
  std::string LastIfRange() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastIfRange_;
  }
  int MostAtOnce() const { return mostAtOnce_; }
  int Requests() const { return requests_; }
  int Details() const { return details_; }
  // The file OnThisMachine's detail names.
  void SetLocalPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    localPath_ = path;
  }

 private:
  void Routes() {
    server_.Get("/song/detail", [this](const httplib::Request& req, httplib::Response& res) {
      ++details_;
      const std::string id = req.get_param_value("ids");
      std::string local;
      if (id == std::to_string(OnThisMachine)) {
        std::lock_guard<std::mutex> lock(mutex_);
        local = R"(,"localPath":")" + localPath_ + "\"";
      }
      res.set_content(R"({"songs":[{"name":"Title )" + id + R"(","al":{"picUrl":")" + Url("/cover.png") +
                          R"("},"ar":[{"name":"Artist"}])" + local + "}]}",
                      "application/json");
    });
    server_.Get("/lyric", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"lrc":{"lyric":"[00:01.00]first line"}})", "application/json");
    });
    server_.Get("/cover.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(test_fixture::RedPixelPng(), "image/png");
    });
    server_.Get("/song/media/outer/url",
                [this](const httplib::Request& req, httplib::Response& res) { Stream(req, res); });
  }

  void Count(int delta) {
    const int now = atOnce_ += delta;
    int most = mostAtOnce_;
    while (now > most && !mostAtOnce_.compare_exchange_weak(most, now)) {
    }
  }

  // Bytes from `from` on, `chunk` at a time, each after `pauseMs`; `stopAt` ends the answer early.
  void Provide(httplib::Response& res, const std::string& type, size_t announced, size_t from, size_t stopAt,
               int pauseMs, bool holdAtStop) {
    const std::string& body = tone_;
    res.set_content_provider(announced, type, [=, this](size_t offset, size_t, httplib::DataSink& sink) {
      const size_t at = from + offset;
      if (at >= stopAt) {
        for (int i = 0; holdAtStop && i < 100 && !stopping_; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return false;
      }
      if (pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      const size_t size = std::min<size_t>(16384, std::min(stopAt, body.size()) - at);
      return sink.write(body.data() + at, size);
    });
  }

  void Stream(const httplib::Request& req, httplib::Response& res) {
    ++requests_;
    const_cast<httplib::Request&>(req).ranges.clear();  // ranges are answered here, not by the library
    const int64_t id = std::atoll(req.get_param_value("id").c_str());
    const std::string& body = tone_;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lastRange_ = req.get_header_value("Range");
      lastIfRange_ = req.get_header_value("If-Range");
    }
    res.set_header("ETag", Etag);
    res.set_header("Accept-Ranges", "bytes");
    size_t from = 0;
    const std::string range = req.get_header_value("Range");
    const std::string ifRange = req.get_header_value("If-Range");
    if (range.rfind("bytes=", 0) == 0 && (ifRange.empty() || ifRange == Etag))
      from = std::stoul(range.substr(6));
    if (from > 0) {
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                          std::to_string(body.size() - 1) + "/" +
                                          std::to_string(body.size()));
    }
    const size_t rest = body.size() - from;
    switch (id) {
      case Stalled:
        return Provide(res, "audio/mpeg", rest, from, body.size() / 2, 0, true);
      case Cut:
        return Provide(res, "audio/mpeg", rest, from, body.size() / 2, 0, false);
      case Lying:
        return Provide(res, "audio/mpeg", rest + 50000, from, body.size(), 0, false);
      case NotAudio:
        return Provide(res, "text/html", rest, from, body.size(), 0, false);
      case TooLarge:
        return Provide(res, "audio/mpeg", size_t(600) << 20, from, body.size(), 0, true);
      default:
        break;
    }
    if (id < Slow) return Provide(res, "audio/mpeg", rest, from, body.size(), 0, false);
    Count(1);
    res.set_content_provider(
        rest, "audio/mpeg",
        [this, &body, from](size_t offset, size_t, httplib::DataSink& sink) {
          const size_t at = from + offset;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return sink.write(body.data() + at, std::min<size_t>(8192, body.size() - at));
        },
        [this](bool) { Count(-1); });
  }

  const std::string tone_;
  httplib::Server server_;
  int port_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> atOnce_{0}, mostAtOnce_{0}, requests_{0}, details_{0};
  std::mutex mutex_;
  std::string lastRange_, lastIfRange_, localPath_;
};

}  // namespace download_test
