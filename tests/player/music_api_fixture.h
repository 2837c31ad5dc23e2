// A music web API on loopback for tests: song search, song detail, lyrics, cover
// pictures and the media endpoint, served by cpp-httplib on an ephemeral port.
// The first use points the API host and SONABRI_MEDIA_BASE at it, so it must
// come before the first stream address is made.
#pragma once
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/http.h"

namespace test_fixture {

inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A cover picture: one red pixel as PNG.
inline std::string RedPixelPng() {
  static const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                      0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                      0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                      0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
                                      0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00,
                                      0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// A real MP3 of `seconds` of a 440 Hz tone, made once per process by sox and
// lame (whose header tells the length, so the device knows it at once).
inline std::string ToneMp3(int seconds) {
  static std::map<int, std::string> made;
  auto found = made.find(seconds);
  if (found != made.end()) return found->second;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sonabri-tone-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path wav = dir / "tone.wav";
  const std::filesystem::path file = dir / "tone.mp3";
  const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth " +
                              std::to_string(seconds) + " sine 440 gain -6 && lame --quiet -b 128 '" +
                              wav.string() + "' '" + file.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::filesystem::remove_all(dir);
  return made[seconds] = bytes.str();
}

class MusicApi {
  std::mutex mutex_;
  template <typename F>
  auto Locked(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f();
  }

 public:
  static MusicApi& Get() {
    static MusicApi api;
    return api;
  }

  // Replies, set by a test before it acts.
  void SetSearchReply(const std::string& json) {
    Locked([&] { searchReply_ = json; });
  }
  // The reply to one keyword (UTF-8), sent after `delayMs`.
  void SetSearchReplyFor(const std::string& keyword, const std::string& json, int delayMs = 0) {
    Locked([&] { keywordReplies_[keyword] = {json, delayMs}; });
  }
  void SetDetailReply(const std::string& id, const std::string& json) {
    Locked([&] { detailReplies_[id] = json; });
  }
  // The lyrics reply for one song id, sent after `delayMs`; unset ids answer 404.
  void SetLyricReply(const std::string& id, const std::string& json, int delayMs = 0) {
    Locked([&] { lyricReplies_[id] = {json, delayMs}; });
  }
  void SetCover(const std::string& body) {
    Locked([&] { cover_ = body; });
  }
  void SetSong(const std::string& id, const std::string& mp3) {
    Locked([&] {
      songs_[id] = mp3;
      breakAfter_.erase(id);
      stalling_.erase(id);
    });
  }
  // The song's stream breaks off after `bytes`, and a resume (a Range request) gets 404.
  void SetSongBreaking(const std::string& id, const std::string& mp3, size_t bytes) {
    Locked([&] {
      songs_[id] = mp3;
      breakAfter_[id] = bytes;
      stalling_.erase(id);
    });
  }
  // The song's stream answers its header and then sends nothing, until the
  // stalls are released (or 20 s pass).
  void SetSongStalling(const std::string& id) {
    Locked([&] {
      songs_[id] = "stall";
      stalling_.insert(id);
    });
  }
  void ReleaseStalls() { released_ = true; }
  // The personal FM reply; by default no song at all.
  void SetFmReply(const std::string& json) {
    Locked([&] { fmReply_ = json; });
  }
  // Every detail reply is sent this late.
  void SetDetailDelay(int delayMs) {
    Locked([&] { detailDelayMs_ = delayMs; });
  }

  // Requests of the web API and the picture server; the sound device's
  // stream requests are left out (it may ask for a stream in several ranges).
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> requests;
    for (const std::string& target : requests_) {
      if (target.rfind("/song/media/", 0) != 0 && target.rfind("/lyric", 0) != 0) requests.push_back(target);
    }
    return requests;
  }
  void ClearRequests() {
    Locked([&] { requests_.clear(); });
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string CoverUrl() const { return Base() + "/cover/1.jpg"; }

 private:
  MusicApi() {
    server_.Get("/search", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      auto [reply, delayMs] = Locked([&] {
        auto it = keywordReplies_.find(req.get_param_value("keywords"));
        return it == keywordReplies_.end() ? std::make_pair(searchReply_, 0) : it->second;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      res.set_content(reply, "application/json");
    });
    server_.Get("/song/detail", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      auto [reply, delayMs] = Locked([&] {
        auto it = detailReplies_.find(req.get_param_value("ids"));
        return std::make_pair(it == detailReplies_.end() ? std::string() : it->second, detailDelayMs_);
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      if (reply.empty()) {
        res.status = 404;
        res.set_content("{\"error\":\"no such song\"}", "application/json");
      } else {
        res.set_content(reply, "application/json");
      }
    });
    server_.Get("/lyric", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      auto [reply, delayMs] = Locked([&] {
        auto it = lyricReplies_.find(req.get_param_value("id"));
        return it == lyricReplies_.end() ? std::make_pair(std::string(), 0) : it->second;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      if (reply.empty()) res.status = 404;
      res.set_content(reply.empty() ? "{\"code\":404}" : reply, "application/json");
    });
    server_.Get("/cover/1.jpg", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.set_content(Locked([&] { return cover_; }), "image/jpeg");
    });
    server_.Get("/song/media/outer/url", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      std::string id = req.get_param_value("id");
      if (id.size() > 4) id.resize(id.size() - 4);  // drop ".mp3"
      auto [mp3, breakAfter] = Locked([&] {
        auto it = songs_.find(id);
        auto cut = breakAfter_.find(id);
        return std::make_pair(it == songs_.end() ? std::string() : it->second,
                              cut == breakAfter_.end() ? std::string::npos : cut->second);
      });
      if (Locked([&] { return stalling_.count(id) > 0; })) {
        released_ = false;
        res.set_content_provider(1000000, "audio/mpeg", [this](size_t, size_t, httplib::DataSink&) {
          for (int i = 0; i < 400 && !released_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return false;
        });
        return;
      }
      if (mp3.empty() || (breakAfter != std::string::npos && req.has_header("Range"))) {
        res.status = 404;
        return;
      }
      if (breakAfter == std::string::npos) return res.set_content(mp3, "audio/mpeg");
      res.set_content_provider(mp3.size(), "audio/mpeg",
                               [mp3, breakAfter](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (offset >= breakAfter) return false;  // the connection drops
                                 sink.write(mp3.data() + offset, std::min(length, breakAfter - offset));
                                 return true;
                               });
    });
    server_.Get("/personal_fm", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.set_content(Locked([&] { return fmReply_; }), "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The socket listens from the bind on, so requests queue until the loop runs.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    setenv("SONABRI_API_HOST", host.c_str(), 1);
    ApiBase = host;  // read from the environment during static initialisation
    setenv("SONABRI_MEDIA_BASE", Base().c_str(), 1);
    if (std::getenv("SONABRI_AUDIO_SINK") == nullptr) {
      setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
    }
  }
  ~MusicApi() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  void Record(const httplib::Request& req) {
    Locked([&] { requests_.push_back(req.target); });
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::vector<std::string> requests_;
  std::string searchReply_;
  std::map<std::string, std::pair<std::string, int>> keywordReplies_;
  std::map<std::string, std::string> detailReplies_;
  std::map<std::string, std::pair<std::string, int>> lyricReplies_;
  std::string cover_;
  std::string fmReply_ = "{\"data\":[]}";
  std::map<std::string, std::string> songs_;
  std::map<std::string, size_t> breakAfter_;
  std::set<std::string> stalling_;
  std::atomic<bool> released_{false};
  int detailDelayMs_ = 0;
};

}  // namespace test_fixture
