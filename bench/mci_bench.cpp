// The sound device against gst-play-1.0 on the same MP3 over loopback HTTP:
// open-to-ready time, and CPU seconds per minute of playback (both players
// play at the same time into a clocked silent sink, each in its own process).
//   mci_bench [benchmark flags]        SONABRI_BENCH_PLAY_SECONDS (default 60)
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "platform/mci/mci.h"

extern char** environ;

namespace {

constexpr const char* kSink = "fakesink sync=true";

struct BenchSong {
  std::string dir;
  std::string bytes;
};

// A minute of a two-voice tone with tremolo, 192 kbit/s, as a typical song file.
const BenchSong& Song() {
  static const BenchSong song = [] {
    BenchSong s;
    char dirTemplate[] = "/tmp/sonabri-mci-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) std::abort();
    s.dir = dirTemplate;
    std::string make = "sox -n -r 44100 -c 2 -b 16 " + s.dir +
                       "/song.wav synth 60 sine 220 sine 330 "
                       "tremolo 3 40 gain -6 && lame --quiet -b 192 " +
                       s.dir + "/song.wav " + s.dir + "/song.mp3";
    if (std::system(make.c_str()) != 0) std::abort();
    std::ifstream in(s.dir + "/song.mp3", std::ios::binary);
    s.bytes.assign(std::istreambuf_iterator<char>(in), {});
    return s;
  }();
  return song;
}

class Server {
 public:
  Server() {
    const std::string& bytes = Song().bytes;
    server_.Get("/song.mp3", [&bytes](const httplib::Request&, httplib::Response& res) {
      res.set_content(bytes, "audio/mpeg");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/song.mp3"; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

Server& TheServer() {
  static Server server;
  return server;
}

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

pid_t Spawn(const std::vector<std::string>& args, const char* errFile) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// CPU seconds (user + system) a child used, once it has ended; false if it failed.
bool Reap(pid_t pid, bool stop, double& cpu) {
  if (stop) kill(pid, SIGINT);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  return stop || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::vector<std::string> PeerCommand(const std::string& url) {
  return {"gst-play-1.0", "--no-interactive", "-q", std::string("--audiosink=") + kSink, url};
}

// A player's GStreamer log, in seconds since its gst_init: when playbin started
// its state change and when it reached PAUSED (ready to play).
bool ReadyTimes(const std::string& log, double& start, double& ready) {
  std::ifstream in(log);
  std::string line;
  start = ready = -1;
  auto stamp = [](const std::string& l) {
    int h = 0, m = 0;
    double s = 0;
    std::sscanf(l.c_str(), "%d:%d:%lf", &h, &m, &s);
    return h * 3600 + m * 60 + s;
  };
  while (std::getline(in, line)) {
    if (line.find("GST_STATES") == std::string::npos) continue;
    if (start < 0) start = stamp(line);
    if (line.find("<playbin") != std::string::npos &&
        line.find("> notifying about state-changed READY to PAUSED") != std::string::npos) {
      ready = stamp(line);
      return true;
    }
  }
  return false;
}

// Opens after the first, in one process, as the player starts song after song.
void BM_OpenToReady(benchmark::State& state) {
  setenv("SONABRI_AUDIO_SINK", kSink, 1);
  std::string open = "open \"" + TheServer().Url() + "\" type mpegvideo alias bench";
  mciSendStringA(open.c_str(), nullptr, 0, nullptr);
  mciSendStringA("close bench", nullptr, 0, nullptr);
  char reply[32] = "";
  for (auto _ : state) {
    if (mciSendStringA(open.c_str(), nullptr, 0, nullptr) != 0) state.SkipWithError("open failed");
    state.PauseTiming();
    mciSendStringA("status bench length", reply, sizeof reply, nullptr);
    mciSendStringA("close bench", nullptr, 0, nullptr);
    state.ResumeTiming();
  }
  state.counters["length_ms"] = std::atof(reply);
}
BENCHMARK(BM_OpenToReady)->Iterations(20)->Unit(benchmark::kMillisecond);

// A fresh process opening the stream once, timed by its own GStreamer log:
// seconds from playbin's first state change to PAUSED, and from gst_init to PAUSED.
bool FreshOpen(const std::vector<std::string>& command, double& openToReady, double& initToReady) {
  std::string log = Song().dir + "/ready.log";
  setenv("GST_DEBUG", "GST_STATES:4", 1);
  setenv("GST_DEBUG_NO_COLOR", "1", 1);
  pid_t pid = Spawn(command, log.c_str());
  unsetenv("GST_DEBUG");
  double start = -1, ready = -1;
  for (int i = 0; i < 500 && !ReadyTimes(log, start, ready); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  double cpu = 0;
  Reap(pid, true, cpu);
  openToReady = ready - start;
  initToReady = ready;
  return ready >= 0;
}

// Both players measured the same way, taking turns so that both see the same load.
void BM_FreshOpenToReady(benchmark::State& state) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::vector<std::string> ours = {self, "--play", TheServer().Url(), "2"};
  const std::vector<std::string> peer = PeerCommand(TheServer().Url());
  double sums[4] = {};
  int rounds = 0;
  for (auto _ : state) {
    double o = 0, oi = 0, p = 0, pi = 0;
    bool ok = rounds % 2 ? FreshOpen(peer, p, pi) && FreshOpen(ours, o, oi)
                         : FreshOpen(ours, o, oi) && FreshOpen(peer, p, pi);
    if (!ok) {
      state.SkipWithError("a player did not get ready");
      break;
    }
    state.SetIterationTime(o);
    sums[0] += o, sums[1] += oi, sums[2] += p, sums[3] += pi;
    ++rounds;
  }
  if (rounds == 0) return;
  state.counters["sonabri_ms"] = sums[0] * 1000 / rounds;
  state.counters["sonabri_init_to_ready_ms"] = sums[1] * 1000 / rounds;
  state.counters["gst_play_ms"] = sums[2] * 1000 / rounds;
  state.counters["gst_play_init_to_ready_ms"] = sums[3] * 1000 / rounds;
}
BENCHMARK(BM_FreshOpenToReady)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both players at once, each in its own process, for the same time.
void BM_PlaybackCpuPerMinute(benchmark::State& state) {
  const char* env = std::getenv("SONABRI_BENCH_PLAY_SECONDS");
  int seconds = env ? std::max(5, std::atoi(env)) : 60;
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string err = Song().dir + "/play.err";
  for (auto _ : state) {
    pid_t ours = Spawn({self, "--play", TheServer().Url(), std::to_string(seconds)}, err.c_str());
    pid_t peer = Spawn(PeerCommand(TheServer().Url()), err.c_str());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double peerCpu = 0, oursCpu = 0;
    Reap(peer, true, peerCpu);
    if (!Reap(ours, false, oursCpu)) state.SkipWithError("the sound device did not play");
    state.SetIterationTime(seconds);
    state.counters["sonabri_cpu_s_per_min"] = oursCpu * 60 / seconds;
    state.counters["gst_play_cpu_s_per_min"] = peerCpu * 60 / seconds;
    state.counters["ratio"] = peerCpu > 0 ? oursCpu / peerCpu : 0;
  }
}
BENCHMARK(BM_PlaybackCpuPerMinute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The player's side of the CPU benchmark: open, play, and ask for the
// position every second as the player's progress timer does.
int PlayForCpu(const std::string& url, int seconds) {
  setenv("SONABRI_AUDIO_SINK", kSink, 1);
  std::string open = "open \"" + url + "\" type mpegvideo alias now_mp3";
  if (mciSendStringA(open.c_str(), nullptr, 0, nullptr) != 0) return 1;
  mciSendStringA("play now_mp3", nullptr, 0, nullptr);
  char reply[100] = "";
  for (int i = 0; i < seconds; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    mciSendStringA("status now_mp3 position", reply, sizeof reply, nullptr);
  }
  mciSendStringA("close now_mp3", nullptr, 0, nullptr);
  return std::atoi(reply) >= (seconds - 2) * 1000 ? 0 : 1;  // it really played
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--play") return PlayForCpu(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(Song().dir, ignored);
  return 0;
}
