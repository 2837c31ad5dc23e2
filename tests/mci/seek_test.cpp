// Seeks of every kind, made once the song has arrived whole (the reader holds
// its last 4 s; the service's demo songs arrive whole after about 12 s), from
// a server that, as the music service does, writes 408 on a kept-alive
// connection that brings no request for a while, and closes it: each seek
// lands, and the song plays on from there.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <mutex>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "media_fixture.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace {

using namespace std::chrono_literals;

// The song over HTTP/1.1 with Range and keep-alive; a connection idle for
// kIdleMs hears an unasked 408 and is closed.
class IdleClosingServer {
 public:
  static constexpr int kIdleMs = 1000;
  IdleClosingServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), size);
    listen(listener_, 8);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    threads_.emplace_back([this] { Accept(); });
  }
  // Shutting down the listener makes the blocked accept fail, and shutting down the connections
  // wakes their threads from poll or recv, so every join below can finish.
  ~IdleClosingServer() {
    shutdown(listener_, SHUT_RDWR);
    {
      // Accept takes the same lock for each connection, so a connection is either already in open_
      // and shut down here, or arrives later, finds stopping_ set and is closed there.
      std::lock_guard<std::mutex> guard(lock_);
      for (int fd : open_) shutdown(fd, SHUT_RDWR);
      stopping_ = true;
    }
    // No thread is added once stopping_ is set, so the count is settled. The lock is not held
    // during a join, because Accept may still need it to see the flag.
    for (size_t i = 0; i < Threads(); ++i) threads_[i].join();
    // Closed only after the accepting thread has ended, so the descriptor cannot be reused while
    // accept still works on it.
    close(listener_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/song.mp3"; }

 private:
  size_t Threads() {
    std::lock_guard<std::mutex> guard(lock_);
    return threads_.size();
  }
  void Accept() {
    for (int fd; (fd = accept(listener_, nullptr, nullptr)) >= 0;) {
      std::lock_guard<std::mutex> guard(lock_);
      if (stopping_) {
        close(fd);
        break;
      }
      open_.push_back(fd);
      threads_.emplace_back([this, fd] { Serve(fd); });
    }
  }
  // Runs on its own thread for one connection, collecting bytes until a header is complete,
  // answering it and waiting for the next on the same connection.
  void Serve(int fd) {
    std::string received;
    for (;;) {
      pollfd wait{fd, POLLIN, 0};
      // Zero means that nothing arrived for kIdleMs. The wait starts afresh after each piece
      // received and after each answer, so time spent sending the song does not count as idle.
      if (poll(&wait, 1, kIdleMs) == 0) {
        Write(fd, "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
      }
      char buffer[4096];
      ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      // Zero is the client closing or the destructor's shutdown, and a negative value is an error;
      // both end the connection without a 408.
      if (got <= 0) break;
      received.append(buffer, size_t(got));
      size_t end = received.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      Answer(fd, received.substr(0, end));
      // Removes the header and its four-byte end mark; whatever follows belongs to the next
      // request.
      received.erase(0, end + 4);
    }
    shutdown(fd, SHUT_RDWR);
  }
  static void Answer(int fd, const std::string& header) {
    const std::string& song = Song().bytes;
    size_t from = 0;
    size_t range = header.find("Range: bytes=");
    // 13 is the length of "Range: bytes=". strtoul stops at the dash, so "Range: bytes=64000-"
    // gives 64000; an end given after the dash is ignored and the rest of the song is sent.
    if (range != std::string::npos) from = std::strtoul(header.c_str() + range + 13, nullptr, 10);
    // Without this limit a start beyond the song would make substr throw and the length below wrap
    // around.
    from = std::min(from, song.size());
    std::string head =
        range == std::string::npos ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 206 Partial Content\r\n";
    // For a song of 128000 bytes and a start at 64000 this gives "bytes 64000-127999/128000", and
    // a Content-Length of 64000. The exact length is what lets the client find the end of the body
    // while the connection stays open.
    if (range != std::string::npos)
      head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(song.size() - 1) + "/" +
              std::to_string(song.size()) + "\r\n";
    head += "Content-Type: audio/mpeg\r\nAccept-Ranges: bytes\r\nContent-Length: " +
            std::to_string(song.size() - from) + "\r\n\r\n";
    Write(fd, head + song.substr(from));
  }
  static void Write(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into an error; the default signal would end the whole test process.
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += size_t(n);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  // Guards open_, threads_ and stopping_, which the accepting thread and the destructor share.
  std::mutex lock_;
  std::vector<int> open_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

struct Step {
  enum Kind { PlayPast, Seek, Pause } kind;
  long ms;  // PlayPast: position to wait for; Seek: target
};

// The name becomes part of the test name, so letters, digits and underscores only. The steps need
// at least one Seek, since the final checks are made against its target.
struct SeekCase {
  const char* name;
  std::vector<Step> steps;  // then the last seek must land and play on
};

// Each case first plays past 6000 of the song's 8000 ms, far longer than kIdleMs, so a connection
// left quiet meanwhile has been closed before the first seek. In several_in_a_row each seek is
// sent without waiting for the one before to land.
const SeekCase kCases[] = {
    {"forward", {{Step::PlayPast, 6000}, {Step::Seek, 7000}}},
    {"back_to_near_the_start", {{Step::PlayPast, 6000}, {Step::Seek, 300}}},
    {"back_after_a_while", {{Step::PlayPast, 6000}, {Step::Seek, 2000}}},
    {"several_in_a_row",
     {{Step::PlayPast, 6000},
      {Step::Seek, 6500},
      {Step::Seek, 1000},
      {Step::Seek, 4000},
      {Step::Seek, 1200}}},
    {"twice_back", {{Step::PlayPast, 6000}, {Step::Seek, 1000}, {Step::PlayPast, 2500}, {Step::Seek, 800}}},
    {"while_paused", {{Step::PlayPast, 6000}, {Step::Pause, 0}, {Step::Seek, 1000}}},
};

class Seeks : public ::testing::TestWithParam<SeekCase> {
 protected:
  void SetUp() override { setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1); }
  // Runs before server_ is destroyed, so the device lets go of the song while the server still
  // answers. The result is ignored, as the open may have failed.
  void TearDown() override { mciSendStringA("close song", nullptr, 0, nullptr); }
  MCIERROR Send(const std::string& command) { return mciSendStringA(command.c_str(), nullptr, 0, nullptr); }
  long Position() {
    char reply[100] = "";
    EXPECT_EQ(mciSendStringA("status song position", reply, sizeof reply, nullptr), 0u);
    return std::strtol(reply, nullptr, 10);
  }
  // Polls for at most 10 s, which leaves room for the roughly 6 s that the first step of each case
  // takes at playing speed.
  bool PlaysPast(long ms) {
    return platform_testing::PumpUntil([&] { return Position() > ms; }, 10000);
  }

  IdleClosingServer server_;
};

TEST_P(Seeks, LandAndPlayOn) {
  ASSERT_EQ(Send("open \"" + server_.Url() + "\" type mpegvideo alias song"), 0u);
  // Kept as text because it goes unchanged into the "to" part of each seek.
  char length[100] = "";
  ASSERT_EQ(mciSendStringA("status song length", length, sizeof length, nullptr), 0u);
  ASSERT_EQ(Send("play song"), 0u);
  // Holds the latest seek's target, so with several seeks only the last is judged.
  long target = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
      case Step::PlayPast:
        ASSERT_TRUE(PlaysPast(step.ms)) << "the song does not play past " << step.ms;
        break;
      case Step::Pause:
        ASSERT_EQ(Send("Pause song"), 0u);
        break;
      case Step::Seek:  // as the player seeks: from the target to the song's length
        target = step.ms;
        ASSERT_EQ(Send("play song from " + std::to_string(target) + " to " + length), 0u);
        break;
    }
  }
  // After a last seek to 2000 the position must pass 2500 and then be below 5000, which a song
  // still playing on from 6000 would not be.
  EXPECT_TRUE(PlaysPast(target + 500))
      << "silent after the seek to " << target << ": the position stays at " << Position();
  EXPECT_LT(Position(), target + 3000) << "the seek to " << target << " did not land";
  char mode[100] = "";
  mciSendStringA("status song mode", mode, sizeof mode, nullptr);
  // The furthest target is 7000, so the checks above finish at about 7500, shortly before the end
  // at 8000 would change the mode.
  EXPECT_STREQ(mode, "playing");
}

INSTANTIATE_TEST_SUITE_P(IdleServer, Seeks, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SeekCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
