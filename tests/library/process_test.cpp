// The sonabri-library program itself: start, serve, stop on a signal, and its
// exit codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "library_fixture.h"

namespace library_test {
namespace {

// Starts the real program as a child process, reads the port from the first line it prints, and
// then drives it from outside with HTTP requests, raw sockets and signals. Each test has its own
// folder, and port 0 lets the system choose a free port, so runs do not collide. Reading the
// banner comes before any request, as the port is not known until then. Results are judged by exit
// code, by time to exit, and by peak memory read from /proc while the process is still alive.
TEST(ProcessTest, StopsCleanlyOnSigintAndSigterm) {
  TempDir folder;
  MakeSong(folder.path() / "song.mp3", {"Song", {"Artist"}, "Album"});
  for (int signal : {SIGINT, SIGTERM}) {
    Program program({"--music", folder.path().string(), "--listen", "127.0.0.1:0"});
    std::string banner = program.FirstLine();
    int port = PortFromBanner(banner);
    ASSERT_GT(port, 0) << banner;
    httplib::Client client("127.0.0.1", port);
    httplib::Result res = client.Get("/search?keywords=song");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("\"songCount\":1"), std::string::npos) << res->body;
    kill(program.pid(), signal);
    EXPECT_EQ(program.WaitForExit(20), 0) << "signal " << signal;
  }
}

// The peak resident memory of a process, in MB.
long PeakResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The line reads like "VmHWM:   51200 kB": skipping the 6 characters of the label leaves the
    // number, atol passes over the blanks and stops at the unit, and 51200 / 1024 gives 50.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  }
  return -1;
}

TEST(ProcessTest, StopsOnSigtermWhileSlowClientsHoldConnections) {
  TempDir folder;
  MakeSong(folder.path() / "song.mp3", {"Song", {"Artist"}, "Album"});
  Program program({"--music", folder.path().string(), "--listen", "127.0.0.1:0"});
  int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 12; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port));
    // The blank line that ends the headers is never sent, so each of these requests stays
    // unfinished for as long as its connection is open.
    slow.back()->Send("GET /search?keywords=song HTTP/1.1\r\nX-Slow: 1\r\n");
  }
  // A song streamed to a client that reads nothing holds a worker too.
  httplib::Client client("127.0.0.1", port);
  httplib::Result found = client.Get("/search?keywords=song");
  ASSERT_TRUE(found);
  // Cuts the id out of the JSON text: the 5 characters skipped are "id": with its quotes and
  // colon, and the text up to the next comma is the number. From "id":42,"name" this leaves 42.
  std::string id = found->body.substr(found->body.find("\"id\":") + 5);
  RawConnection stalled(port);
  stalled.Send("GET /song/media/outer/url?id=" + id.substr(0, id.find(',')) +
               ".mp3 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
  // Gives the service time to take up the connections, so the signal meets requests in progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.WaitForExit(2), 0) << "SIGTERM did not end the service within 2 s";
}

TEST(ProcessTest, HugeHeadersDoNotGrowTheService) {
  TempDir folder;
  MakeSong(folder.path() / "song.mp3", {"Song", {"Artist"}, "Album"});
  Program program({"--music", folder.path().string(), "--listen", "127.0.0.1:0"});
  int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  std::string lines;
  // One block is 55,890 bytes, so 400 of them are about 22 MB per sender and 179 MB for all eight.
  // A service that kept the headers in memory would go well past the limit of 100 MB.
  for (int i = 0; i < 1000; ++i)
    lines += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'f') + "\r\n";
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&] {
      RawConnection connection(port);
      connection.Send("GET /search?keywords=song HTTP/1.1\r\n");
      // 20 MB of header lines each, or until the service closes the connection.
      for (int i = 0; i < 400 && connection.Send(lines); ++i) {
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  EXPECT_LT(PeakResidentMb(program.pid()), 100);
}

TEST(ProcessTest, ABurstOfRequestsForAHugeCoverReadsItOnce) {
  TempDir folder;
  // The picture is a JPEG start followed by 20 MiB of filler, so it is costly to read and useless
  // as a cover.
  MakeSong(folder.path() / "song.mp3",
           {"Song", {"Artist"}, "Album", FakeJpeg(1) + std::string(20 << 20, 'j')});
  Program program({"--music", folder.path().string(), "--listen", "127.0.0.1:0"});
  int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  httplib::Result found = client.Get("/search?keywords=song");
  ASSERT_TRUE(found);
  std::string id = found->body.substr(found->body.find("\"id\":") + 5);
  std::string target = "/cover/" + id.substr(0, id.find(',')) + ".jpg";
  std::vector<std::thread> clients;
  std::atomic<int> answered = 0;
  for (int i = 0; i < 16; ++i) {
    clients.emplace_back([&] {
      httplib::Client one("127.0.0.1", port);
      one.set_read_timeout(20);
      httplib::Result res = one.Get(target.c_str());
      // An answer below 1 MiB cannot be the embedded picture itself.
      if (res && res->status == 200 && res->body.size() < (1u << 20)) ++answered;
    });
  }
  for (std::thread& c : clients) c.join();
  EXPECT_EQ(answered, 16);
  // Sixteen copies of the picture held at once would take at least 320 MB, so staying under 200
  // shows that the requests did not each hold one.
  EXPECT_LT(PeakResidentMb(program.pid()), 200);
}

TEST(ProcessTest, UnreadableFolderAndBadArgumentsExitWith2) {
  TempDir folder;
  std::string missing = (folder.path() / "missing").string();
  // The cases cover a folder that does not exist, a missing --music with and without an address,
  // an address that does not parse, a port above the largest possible 65535, and an unknown
  // option. None may leave the program running, and all must give the same code.
  std::vector<std::vector<std::string>> cases = {
      {"--music", missing},
      {"--music", missing, "--listen", "127.0.0.1:0"},
      {},
      {"--listen", "127.0.0.1:0"},
      {"--music", folder.path().string(), "--listen", "nonsense"},
      {"--music", folder.path().string(), "--listen", "127.0.0.1:70000"},
      {"--music", folder.path().string(), "--unknown"},
  };
  for (const std::vector<std::string>& args : cases) {
    Program program(args);
    std::string joined;
    for (const std::string& arg : args) joined += arg + " ";
    EXPECT_EQ(program.WaitForExit(20), 2) << joined;
  }
}

}  // namespace
}  // namespace library_test
