// Clients that misbehave: slow ones, oversized headers, a burst of connections.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "library_fixture.h"

namespace library_test {
namespace {

using namespace std::chrono_literals;

// Stops after the Host line without the blank line that ends a header, so callers can add lines of
// their own or leave the request unfinished.
std::string RequestStart(int port) {
  return "GET /search?keywords=song HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

class ConnectionTest : public testing::Test {
 protected:
  void SetUp() override { MakeSong(folder_.path() / "song.mp3", {"Song", {"Artist"}, "Album"}); }
  TempDir folder_;
};

TEST_F(ConnectionTest, SlowClientsNeitherHoldOthersUpNorOutstayTheirTime) {
  library::ConnectionLimits limits;
  // The limit must cover the header as a whole: with a line arriving every 100 ms, a limit on
  // silence alone would never run out.
  limits.headerTime = 1500ms;
  RunningService service(folder_.path(), limits);
  // More slow clients than the service has workers, each sending a header
  // line every 100 ms and never the blank line that ends the header.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 12; ++i) {
    slow.push_back(std::make_unique<RawConnection>(service.port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->Send(RequestStart(service.port()));
  }
  std::atomic<bool> done = false;
  std::thread trickle([&] {
    // 60 lines take about 6 s, well past the 1.5 s limit, so the clients don't fall silent before
    // the service has to give up on them. The count also ends the thread if done is never set.
    for (int line = 0; !done && line < 60; ++line) {
      for (auto& connection : slow) connection->Send("X-Slow-" + std::to_string(line) + ": 1\r\n");
      std::this_thread::sleep_for(100ms);
    }
  });

  httplib::Client client = service.Client();
  client.set_read_timeout(2);
  for (int i = 0; i < 5; ++i) {
    httplib::Result res = client.Get("/search?keywords=song");
    ASSERT_TRUE(res) << "search " << i << " was not answered while slow clients wait";
    EXPECT_EQ(res->status, 200);
  }
  // The trickle is still sending while these answers are read; done is set only afterwards, so the
  // 408 can't be put down to clients that went quiet.
  for (auto& connection : slow) EXPECT_EQ(StatusOf(connection->Receive(4000)), 408);
  done = true;
  trickle.join();
}

TEST_F(ConnectionTest, OversizedHeadersAreRefusedWith431) {
  RunningService service(folder_.path());
  struct Case {
    const char* what;
    std::string line;
    int count;
  } cases[] = {
      {"many short lines", "X-A: b\r\n", 5000},
      {"one long line", "Cookie: " + std::string(200 * 1024, 'c') + "\r\n", 1},
      {"many long lines", "X-Long: " + std::string(1000, 'l') + "\r\n", 2000},
  };
  for (const Case& c : cases) {
    RawConnection connection(service.port());
    ASSERT_TRUE(connection.connected());
    connection.Send(RequestStart(service.port()));
    std::string chunk;
    for (int i = 0; i < c.count; ++i) {
      chunk += c.line;
      // Lines are gathered into pieces of just over 64 KiB. The 5000 short lines, 8 bytes each,
      // come to 40000 bytes and go out in one piece at the end; the long lines of 1010 bytes go
      // out 65 at a time.
      if (chunk.size() > 64 * 1024 || i + 1 == c.count) {
        // The service may refuse and close before it has taken everything, so a failed send only
        // ends the sending; the answer is still read and checked below.
        if (!connection.Send(chunk)) break;
        chunk.clear();
      }
    }
    connection.Send("\r\n");
    std::string answer = connection.Receive(5000);
    EXPECT_EQ(StatusOf(answer), 431) << c.what << ": " << answer.substr(0, 200);
  }
  // Headers of a usual size are answered.
  RawConnection usual(service.port());
  std::string headers;
  // 40 lines of about 114 bytes make some 4.5 KB, far less than any of the refused cases.
  for (int i = 0; i < 40; ++i)
    headers += "X-Usual-" + std::to_string(i) + ": " + std::string(100, 'u') + "\r\n";
  usual.Send(RequestStart(service.port()) + headers + "Connection: close\r\n\r\n");
  EXPECT_EQ(StatusOf(usual.Receive(5000)), 200);
}

TEST_F(ConnectionTest, ABurstOfConnectionsIsQueuedWhileTheServiceIsBusy) {
  library::MusicServer server;
  // The server is bound but Serve is not called, so only the system's listen queue can take the
  // connections.
  int port = server.Bind("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  // Nothing accepts yet, as when every thread is busy: the connections must
  // wait in the listen queue rather than be dropped.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<pollfd> sockets;
  for (int i = 0; i < 200; ++i) {
    // Non-blocking sockets let connect return at once, so all 200 attempts are under way together
    // instead of one after the other.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    sockets.push_back({fd, POLLOUT, 0});
  }
  size_t established = 0;
  // Up to 50 waits of 10 ms give the handshakes about half a second. Each poll rewrites revents,
  // so the count starts again from zero every round.
  for (int round = 0; round < 50 && established < sockets.size(); ++round) {
    poll(sockets.data(), sockets.size(), 10);
    established = 0;
    // A failed connect can report POLLOUT as well, so a socket counts as established only without
    // an error or hang-up flag.
    for (const pollfd& s : sockets)
      established += (s.revents & POLLOUT) && !(s.revents & (POLLERR | POLLHUP));
  }
  EXPECT_EQ(established, sockets.size());
  for (const pollfd& s : sockets) close(s.fd);
}

}  // namespace
}  // namespace library_test
