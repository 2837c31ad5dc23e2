// Real files and a real server for the music service's tests: MP3 files made
// and tagged here, the service answering on an ephemeral loopback port.
#pragma once
#include <httplib.h>
#include <rapidjson/document.h>

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "library/catalog.h"
#include "library/server.h"

namespace library_test {

namespace fs = std::filesystem;

// A private folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Silent MPEG-1 Layer III audio (128 kbit/s, 44.1 kHz, mono) of about
// `seconds`, without tags.
void WriteSilentMp3(const fs::path& path, double seconds);

struct Tags {
  std::string title{};
  std::vector<std::string> artists{};
  std::string album{};
  std::string picture{};  // raw bytes of the embedded front cover; none if empty
  std::string pictureMime = "image/jpeg";
};

// An ID3v2.4 tag written with TagLib, as a tagger would.
void TagMp3(const fs::path& path, const Tags& tags);

// WriteSilentMp3 + TagMp3 in one step, creating folders on the way.
void MakeSong(const fs::path& path, const Tags& tags, double seconds = 1.0);

// Bytes that start like a JPEG or PNG file, different for each `seed`.
std::string FakeJpeg(int seed);
std::string FakePng(int seed);

std::string ReadFile(const fs::path& path);

// The folder scanned and served on 127.0.0.1 on a free port until destroyed.
class RunningService {
 public:
  explicit RunningService(const fs::path& folder, const library::ConnectionLimits& limits = {});
  ~RunningService();

  httplib::Client Client() const;  // no URL re-encoding: tests send exact targets
  int port() const { return port_; }
  const library::Catalog& catalog() const { return catalog_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  uint64_t IdOfTitle(const std::string& title) const;

 private:
  library::Catalog catalog_;
  std::vector<std::string> warnings_;
  library::MusicServer server_;
  std::thread thread_;
  int port_ = -1;
};

// The sonabri-library program started with `args`, its standard output read
// through a pipe, its warnings kept in a file. Its cache folder
// (XDG_CACHE_HOME) is a private one unless `cacheHome` names one.
class Program {
 public:
  explicit Program(std::vector<std::string> args, const std::string& cacheHome = "");
  ~Program();
  Program(const Program&) = delete;

  std::string FirstLine();
  // The exit status, or -1 if it has not ended within `seconds`.
  int WaitForExit(int seconds);
  std::string Warnings() const;
  pid_t pid() const { return pid_; }

 private:
  TempDir home_;
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  bool exited_ = false;
};

// The port named by the program's first line, or -1.
int PortFromBanner(const std::string& line);

// A plain TCP connection to the service, for requests an HTTP client would not send.
class RawConnection {
 public:
  // A `receiveBuffer` in bytes makes a client that reads slowly hold the
  // service's writes back at once.
  explicit RawConnection(int port, int receiveBuffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  bool connected() const { return connected_; }
  // False once the service has closed or reset the connection.
  bool Send(const std::string& bytes);
  // What the service sends until it closes the connection or `milliseconds` pass.
  std::string Receive(int milliseconds);
  // What comes until at least `bytes` have, the connection closes or `milliseconds` pass.
  std::string ReceiveSome(size_t bytes, int milliseconds);
  // True once a receive found the connection closed or reset.
  bool closed() const { return closed_; }
  int localPort() const;

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// The status of an HTTP answer ("HTTP/1.1 431 ..."), or 0.
int StatusOf(const std::string& answer);

rapidjson::Document ParseJson(const std::string& text);

// "%E5%A4%9C" for "夜": every byte except unreserved ASCII percent-encoded.
std::string UrlEncode(const std::string& text);

}  // namespace library_test
