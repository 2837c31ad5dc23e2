// Long media transfers over real HTTP: clients reading slowly never keep a
// search or a detail waiting, and a file that changes while it is streamed
// is never passed off as the one announced, nor resumed from its new bytes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>

#include "library_fixture.h"

namespace library_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kLongSongSeconds = 1000;  // about 16 MB: more than socket buffers hold

std::string MediaTarget(uint64_t id) { return "/song/media/outer/url?id=" + std::to_string(id) + ".mp3"; }

std::string Request(int port, const std::string& target, const std::string& headers = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers + "\r\n";
}

// The seconds a GET of `target` took to be answered with 200, or -1.
double AnswerSeconds(const RunningService& service, const std::string& target) {
  httplib::Client client = service.Client();
  client.set_read_timeout(10);
  auto start = Clock::now();
  httplib::Result res = client.Get(target.c_str());
  if (!res || res->status != 200) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each reader takes 2 KB every 100 ms (20 KB/s) through a small receive
// buffer, so the service's writes wait on it.
TEST(SlowReaderTest, SearchesAndDetailsAnswerWhileTenClientsReadSongsSlowly) {
  TempDir folder;
  MakeSong(folder.path() / "long.mp3", {"Long", {"Band"}, "Common"}, kLongSongSeconds);
  RunningService service(folder.path());
  uint64_t id = service.IdOfTitle("Long");
  std::atomic<bool> done = false;
  std::atomic<int> streaming = 0;
  auto start = Clock::now();
  std::vector<std::thread> readers;
  for (int i = 0; i < 10; ++i) {
    readers.emplace_back([&] {
      RawConnection connection(service.port(), 4096);
      connection.Send(Request(service.port(), MediaTarget(id)));
      bool first = true;
      while (!done && !connection.closed()) {
        std::string got = connection.ReceiveSome(2048, 100);
        if (first && !got.empty()) {
          first = false;
          if (StatusOf(got) == 200) ++streaming;
        }
        std::this_thread::sleep_for(100ms);
      }
    });
  }
  auto seconds = [](Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  // As many readers as the service has workers for requests, at least.
  for (auto until = Clock::now() + 10s; Clock::now() < until && streaming < 8;)
    std::this_thread::sleep_for(20ms);
  double search = AnswerSeconds(service, "/search?keywords=long");
  double detail = AnswerSeconds(service, "/song/detail?ids=" + std::to_string(id));
  for (auto until = Clock::now() + 10s; Clock::now() < until && streaming < 10;)
    std::this_thread::sleep_for(20ms);
  double allStreaming = seconds(start);
  done = true;
  for (std::thread& reader : readers) reader.join();
  std::printf("search %.3f s, detail %.3f s while slow readers stream; all 10 streaming after %.2f s\n",
              search, detail, allStreaming);
  EXPECT_GE(search, 0) << "the search was not answered within 10 s";
  EXPECT_LT(search, 3.0);
  EXPECT_GE(detail, 0) << "the detail was not answered within 10 s";
  EXPECT_LT(detail, 3.0);
  EXPECT_EQ(streaming, 10) << "slow readers kept other songs from starting";
}

// The state of the service's end of a loopback connection, from
// /proc/net/tcp: "01" while established.
std::string ServiceEndState(int servicePort, int clientPort) {
  char local[16], remote[16];
  std::snprintf(local, sizeof local, ":%04X ", servicePort);
  std::snprintf(remote, sizeof remote, ":%04X ", clientPort);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  while (std::getline(table, line)) {
    size_t at = line.find(local);
    if (at != std::string::npos && line.compare(at + 5, 1, " ") == 0 && line.find(remote, at + 6) == at + 14)
      return line.substr(at + 20, 2);
  }
  return "";
}

// A client that takes its bytes slowly but steadily is served for as long as
// it reads, however long the service's buffer for it stays full.
TEST(SlowReaderTest, AClientReadingSteadilyIsNotCutOff) {
  TempDir folder;
  MakeSong(folder.path() / "long.mp3", {"Long", {"Band"}, "Common"}, kLongSongSeconds);
  library::ConnectionLimits limits;
  limits.ioTime = 1000ms;
  RunningService service(folder.path(), limits);
  RawConnection connection(service.port(), 4096);
  connection.Send(Request(service.port(), MediaTarget(service.IdOfTitle("Long"))));
  size_t received = 0;
  for (auto until = Clock::now() + 3 * limits.ioTime; Clock::now() < until && !connection.closed();) {
    received += connection.ReceiveSome(2048, 100).size();  // 20 KB/s
    std::this_thread::sleep_for(100ms);
  }
  std::string state = ServiceEndState(service.port(), connection.localPort());
  std::printf("read %zu bytes in 3 s; the service's end is in state %s\n", received, state.c_str());
  EXPECT_GT(received, 40u * 1024);
  EXPECT_EQ(state, "01") << "the service gave up on a client that kept reading";
}

// Searches and media sent together on one connection are answered in order,
// though different threads write them.
TEST(SlowReaderTest, RequestsSentTogetherAreAnsweredInOrder) {
  TempDir folder;
  MakeSong(folder.path() / "song.mp3", {"Song", {"Band"}, "Common"}, 1);
  RunningService service(folder.path());
  std::string media = MediaTarget(service.IdOfTitle("Song"));
  std::string search = "/search?keywords=song";
  RawConnection connection(service.port());
  connection.Send(Request(service.port(), search) + Request(service.port(), media, "Range: bytes=0-9\r\n") +
                  Request(service.port(), search) + Request(service.port(), media, "Connection: close\r\n"));
  std::string answers = connection.Receive(10000);
  std::vector<int> statuses;
  for (size_t at = answers.find("HTTP/1.1 "); at != std::string::npos; at = answers.find("HTTP/1.1 ", at + 1))
    statuses.push_back(StatusOf(answers.substr(at)));
  EXPECT_EQ(statuses, (std::vector<int>{200, 206, 200, 200}));
  EXPECT_TRUE(answers.ends_with(ReadFile(folder.path() / "song.mp3")));
}

struct Answer {
  int status = 0;
  std::string head;
  std::string body;
  size_t announced = 0;
};

Answer Split(const std::string& bytes) {
  Answer answer;
  answer.status = StatusOf(bytes);
  size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return answer;
  answer.head = bytes.substr(0, end + 2);
  answer.body = bytes.substr(end + 4);
  size_t length = answer.head.find("Content-Length: ");
  if (length != std::string::npos) answer.announced = std::stoull(answer.head.substr(length + 16));
  return answer;
}

std::string Header(const Answer& answer, const std::string& name) {
  size_t at = answer.head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  at += name.size() + 4;
  return answer.head.substr(at, answer.head.find("\r\n", at) - at);
}

Answer Get(int port, const std::string& target, const std::string& headers = "") {
  RawConnection connection(port);
  connection.Send(Request(port, target, headers + "Connection: close\r\n"));
  return Split(connection.Receive(20000));
}

// Every byte past the first 64 KB replaced, the size kept, as an editor
// rewriting the file where it is would; it still reads as an MP3 file.
void RewriteInPlace(const fs::path& path) {
  std::string bytes = ReadFile(path);
  for (size_t i = 64 * 1024; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ 0x5a);
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
  close(fd);
}

void Truncate(const fs::path& path) { fs::resize_file(path, fs::file_size(path) / 4); }

TEST(ChangingFileTest, AnAnswerOfAFileChangedWhileStreamedEndsShort) {
  struct Case {
    const char* what;
    void (*change)(const fs::path&);
  } cases[] = {{"rewritten in place", RewriteInPlace}, {"truncated", Truncate}};
  for (const Case& c : cases) {
    TempDir folder;
    fs::path song = folder.path() / "long.mp3";
    MakeSong(song, {"Long", {"Band"}, "Common"}, kLongSongSeconds);
    std::string original = ReadFile(song);
    RunningService service(folder.path());
    RawConnection connection(service.port(), 4096);
    connection.Send(Request(service.port(), MediaTarget(service.IdOfTitle("Long"))));
    std::string bytes = connection.ReceiveSome(64 * 1024, 5000);
    ASSERT_EQ(StatusOf(bytes), 200) << c.what;
    c.change(song);
    bytes += connection.Receive(20000);
    Answer answer = Split(bytes);
    ASSERT_EQ(answer.announced, original.size()) << c.what;
    std::printf("%s: %zu of %zu announced bytes served\n", c.what, answer.body.size(), answer.announced);
    if (answer.body.size() >= answer.announced) {
      EXPECT_TRUE(answer.body == original) << c.what << ": other bytes passed off as the announced file";
    }
  }
}

// The service reads the song's file again only when its folder keeper has
// seen the change; until then the changed file is not the song it lists.
TEST(ChangingFileTest, AResumeOfAFileChangedSinceItsScanIs404) {
  TempDir folder;
  fs::path song = folder.path() / "song.mp3";
  MakeSong(song, {"Song", {"Band"}, "Common"}, 20);
  RunningService service(folder.path());
  std::string target = MediaTarget(service.IdOfTitle("Song"));
  ASSERT_EQ(Get(service.port(), target, "Range: bytes=100000-\r\n").status, 206);
  RewriteInPlace(song);
  for (const char* range : {"Range: bytes=100000-\r\n", "Range: bytes=0-99\r\n", ""}) {
    Answer answer = Get(service.port(), target, range);
    EXPECT_EQ(answer.status, 404) << range;
    EXPECT_EQ(answer.body.find(ReadFile(song).substr(100000, 64)), std::string::npos) << range;
  }
}

// Through the real program, whose folder keeper reads the changed file again.
TEST(ChangingFileTest, AResumeNamingTheValidatorOfTheFormerFileGetsNoneOfTheNewBytes) {
  TempDir folder;
  fs::path song = folder.path() / "song.mp3";
  MakeSong(song, {"Song", {"Band"}, "Common"}, 20);
  Program program({"--music", folder.path().string(), "--listen", "127.0.0.1:0"});
  int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  httplib::Result found = client.Get("/search?keywords=song");
  ASSERT_TRUE(found);
  std::string target = MediaTarget(ParseJson(found->body)["result"]["songs"][0]["id"].GetUint64());

  Answer before = Get(port, target, "Range: bytes=0-99\r\n");
  ASSERT_EQ(before.status, 206);
  std::string former = Header(before, "ETag");
  ASSERT_FALSE(former.empty()) << before.head;
  EXPECT_EQ(Header(Get(port, target), "ETag"), former) << "the whole file and its ranges share one validator";
  RewriteInPlace(song);
  std::string now = ReadFile(song);
  Answer after;
  for (auto until = Clock::now() + 10s; Clock::now() < until; std::this_thread::sleep_for(100ms)) {
    after = Get(port, target, "Range: bytes=0-99\r\n");
    if (after.status == 206) break;
  }
  ASSERT_EQ(after.status, 206) << "the changed file was not served again within 10 s";
  std::string current = Header(after, "ETag");
  EXPECT_NE(current, former);
  EXPECT_TRUE(after.body == now.substr(0, 100));

  Answer ifRange = Get(port, target, "Range: bytes=100000-\r\nIf-Range: " + former + "\r\n");
  EXPECT_EQ(ifRange.status, 200) << "a resume under a former validator is answered with the whole new file";
  EXPECT_TRUE(ifRange.body == now);
  Answer ifMatch = Get(port, target, "Range: bytes=100000-\r\nIf-Match: " + former + "\r\n");
  EXPECT_EQ(ifMatch.status, 412);
  EXPECT_EQ(ifMatch.body.find(now.substr(100000, 64)), std::string::npos);
  Answer same = Get(port, target, "Range: bytes=100000-\r\nIf-Range: " + current + "\r\n");
  EXPECT_EQ(same.status, 206);
  EXPECT_TRUE(same.body == now.substr(100000));
}

}  // namespace
}  // namespace library_test
