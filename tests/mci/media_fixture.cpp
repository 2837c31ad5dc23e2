/*
 * Makes the test media, serves it over loopback in well-behaved and broken ways, and measures and
 * records what comes back. The first call of Song() writes one tone as WAV and MP3 to a temp
 * folder, which is removed when GoogleTest tears down its environments. The song routes of
 * MediaServer answer from those bytes by reference, some cutting the stream short and some parking
 * in Hold() until ReleaseHeld() or a timeout. StatWav reads figures out of sox's report, and the
 * window from MakeNoteListener appends notifications to the shared list behind Heard().
 */
#include "media_fixture.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Returns an empty string if the command cannot be started. The exit status is dropped, so a
// caller has to judge by the output.
std::string RunAndRead(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

TestSong MakeSong() {
  TestSong song;
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char dirTemplate[] = "/tmp/sonabri-mci-XXXXXX";
  if (!mkdtemp(dirTemplate)) std::abort();
  song.dir = dirTemplate;
  song.path = song.dir + "/song.mp3";
  std::string wav = song.dir + "/song.wav";
  // For kSongMs 8000 and kSongHz 440.0 this asks sox for "synth 8 sine 440". Both conversions cut
  // fractions, so the length must be whole seconds. The && keeps lame from running on a WAV that
  // sox failed to write.
  std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(kSongMs / 1000) +
                     " sine " + std::to_string(int(kSongHz)) + " gain -6 && lame --quiet -b 128 '" + wav +
                     "' '" + song.path + "'";
  if (std::system(make.c_str()) != 0) std::abort();
  std::ifstream in(song.path, std::ios::binary);
  song.bytes.assign(std::istreambuf_iterator<char>(in), {});
  std::ifstream wav_in(wav, std::ios::binary);
  song.wavBytes.assign(std::istreambuf_iterator<char>(wav_in), {});
  return song;
}

class SongCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    // Without this check, a run that never used the song would have Song() make one here just to
    // delete it. The error code keeps a failed removal from throwing.
    if (made) std::filesystem::remove_all(Song().dir, ignored);
  }
  static inline bool made = false;
};
::testing::Environment* const cleanup = ::testing::AddGlobalTestEnvironment(new SongCleanup);

}  // namespace

const TestSong& Song() {
  // A local static is initialised once even if several threads arrive together. The flag is set
  // before the folder is made, so the cleanup knows of it.
  static const TestSong song = [] {
    SongCleanup::made = true;
    return MakeSong();
  }();
  return song;
}

MediaServer::MediaServer() {
  // Refers to the static song, so the handlers' captured references stay valid after this
  // constructor returns.
  const std::string& bytes = Song().bytes;
  server_.Get("/song.mp3", [&bytes](const httplib::Request&, httplib::Response& res) {
    res.set_content(bytes, "audio/mpeg");
  });
  server_.Get("/norange.mp3", [&bytes](const httplib::Request& req, httplib::Response& res) {
    // httplib cuts the body down to the parsed ranges after the handler returns, so emptying them
    // here is what makes it ignore the request.
    const_cast<httplib::Request&>(req).ranges.clear();  // always the whole file, status 200
    res.set_content(bytes, "audio/mpeg");
  });
  server_.Get("/page.mp3", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!DOCTYPE html><html><body><p>Not here.</p></body></html>", "text/html");
  });
  // Sent at about twice the playing rate, as a network would, then cut.
  size_t cut = bytes.size() * 2 / 5;
  server_.Get("/drop.mp3", [&bytes, cut](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(bytes.size(), "audio/mpeg",
                             [&bytes, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                               // Content-Length has already promised the whole song, so returning
                               // false leaves the client with a short body. Offsets count from the
                               // start of the song, so a Range request beginning at or after cut
                               // gets no data at all.
                               if (offset >= cut) return false;  // the connection breaks here
                               // 4096 bytes every 125 ms are 32768 bytes a second, against the
                               // 16000 a second of a 128 kbit/s MP3. The check above keeps cut -
                               // offset above zero.
                               size_t n = std::min({length, cut - offset, size_t(4096)});
                               std::this_thread::sleep_for(std::chrono::milliseconds(125));
                               sink.write(bytes.data() + offset, n);
                               return true;
                             });
  });
  server_.Get("/held.mp3", [this, &bytes](const httplib::Request&, httplib::Response& res) {
    Hold();
    res.set_content(bytes, "audio/mpeg");
  });
  server_.Get("/heldrange.mp3", [this, &bytes](const httplib::Request& req, httplib::Response& res) {
    // The first, plain request is answered at once, so the song can open and play; just the
    // requests that ask for a range are parked.
    if (req.has_header("Range")) Hold();
    res.set_content(bytes, "audio/mpeg");
  });
  // The first request breaks off; its resume gets 404; a later open is held.
  for (const char* path : {"/gone.mp3", "/breakheld.mp3"}) {
    const bool holds = std::string(path) == "/breakheld.mp3";
    server_.Get(path, [this, &bytes, cut, holds](const httplib::Request& req, httplib::Response& res) {
      // For /breakheld.mp3 the count is 1 after the first open, so a resume then gets 404. The
      // second open raises it to 2 and is held, and Range requests from then on are served.
      const bool reopened = holds && breakheldOpens_ > 1;
      if (req.has_header("Range")) {
        if (reopened) return res.set_content(bytes, "audio/mpeg");
        res.status = 404;
        return;
      }
      // The test of holds comes first, so /gone.mp3 never touches the counter and breaks off on
      // every plain request.
      if (holds && ++breakheldOpens_ > 1) {
        Hold();
        return res.set_content(bytes, "audio/mpeg");
      }
      res.set_content_provider(
          bytes.size(), "audio/mpeg", [&bytes, cut](size_t offset, size_t length, httplib::DataSink& sink) {
            if (offset >= cut) return false;
            sink.write(bytes.data() + offset, std::min({length, cut - offset, size_t(16384)}));
            return true;
          });
    });
  }
  server_.Get("/flaky.mp3", [&bytes, cut](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Range")) return res.set_content(bytes, "audio/mpeg");
    res.set_content_provider(bytes.size(), "audio/mpeg",
                             [&bytes, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (offset >= cut) return false;
                               sink.write(bytes.data() + offset, std::min(length, cut - offset));
                               return true;
                             });
  });
  const std::string& wav = Song().wavBytes;
  // The type says nothing about the format, and for /wave.mp3 the name is misleading too, leaving
  // only the bytes to tell that this is WAV.
  for (const char* path : {"/song.wav", "/wave.mp3"}) {
    server_.Get(path, [&wav](const httplib::Request&, httplib::Response& res) {
      res.set_content(wav, "application/octet-stream");
    });
  }
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MediaServer::~MediaServer() {
  // Must come first: a handler still parked in Hold() would otherwise keep the join below waiting
  // until its time ran out.
  ReleaseHeld();
  server_.stop();
  thread_.join();
}

// Bounded, so a command that wrongly waits for it still ends.
void MediaServer::Hold() {
  std::unique_lock<std::mutex> lock(heldLock_);
  // The lock is given up during the wait. The predicate covers spurious wakeups and a release that
  // came earlier, in which case this returns at once. A timeout is counted as an answer like a
  // release.
  heldReleased_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
  ++heldAnswered_;
}

void MediaServer::ReleaseHeld() {
  {
    // Setting the flag under the lock means a waiter cannot check it, miss the change and then
    // sleep through the notification. It is never reset, so later calls of Hold() pass straight
    // through.
    std::lock_guard<std::mutex> lock(heldLock_);
    released_ = true;
  }
  heldReleased_.notify_all();
}

std::string MediaServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Binding to port 0 lets the system pick a free port, getsockname reads it back, and the socket is
// closed without ever having listened.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  close(fd);
  return ntohs(addr.sin_port);
}

WavStat StatWav(const std::string& path) {
  // sox prints the stat report on stderr, hence the redirection into the pipe. A figure missing
  // from the report leaves its field at 0.
  std::istringstream out(RunAndRead("sox '" + path + "' -n remix 1 stat 2>&1"));
  WavStat stat;
  std::string line;
  // Takes the text after the colon; atof skips the padding, so "Length (seconds):      4.000000"
  // gives 4.0.
  auto valueOf = [](const std::string& l) { return std::atof(l.substr(l.find(':') + 1).c_str()); };
  while (std::getline(out, line)) {
    // rfind with position 0 is a test for a prefix. The inner spaces must match sox's columns
    // exactly.
    if (line.rfind("RMS     amplitude", 0) == 0) stat.rms = valueOf(line);
    if (line.rfind("Rough   frequency", 0) == 0) stat.hz = valueOf(line);
    if (line.rfind("Length (seconds)", 0) == 0) stat.seconds = valueOf(line);
  }
  return stat;
}

std::vector<Note>& Heard() {
  static std::vector<Note> heard;
  return heard;
}

static LRESULT CALLBACK NoteListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == MM_MCINOTIFY) {
    Heard().emplace_back(wParam, lParam);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeNoteListener() {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = NoteListenerProc;
  wc.lpszClassName = "mci_note_listener";
  // Each test's fixture comes through here; registering the same name again leaves the first class
  // in place, and the window below is created by that name.
  RegisterClassExA(&wc);
  Heard().clear();
  return CreateWindowExA(0, "mci_note_listener", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                         nullptr);
}
