// A song's download against curl fetching the same stream over loopback, in
// one run: the median of each over the rounds, and their ratio (ours / curl's
// time; below 1 is faster). Run by bench/download_speed, which serves a large
// song with the local music service.
//   download_bench API_HOST SONG_ID [rounds]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "player/download_fetch.h"
#include "service/endpoints.h"

namespace {

// The monotonic clock does not jump when the system time is set, so differences between two calls
// are real durations.
double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Sorts its own copy, so the caller's order stays. An even count takes the upper of the middle
// two: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The time includes starting the curl process and waiting for it to exit, not just the transfer.
double TimeCurl(const std::string& url, const std::string& file) {
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("curl", "curl", "-s", "-o", file.c_str(), url.c_str(), static_cast<char*>(nullptr));
    // Reached only when execlp fails; _exit ends the child without flushing stdio buffers copied
    // from the parent.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: download_bench API_HOST SONG_ID [rounds]\n");
    return 2;
  }
  const std::string api = std::string("http://") + argv[1];
  const int64_t id = std::atoll(argv[2]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  // The process id in the name keeps simultaneous runs apart.
  const std::string folder =
      std::filesystem::temp_directory_path() / ("sonabri-dlbench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string stream = api + SongStreamPath + std::to_string(id) + ".mp3";
  std::vector<double> ours, curls;
  int64_t bytes = 0;
  for (int round = 0; round < rounds; ++round) {
    DownloadJob job;
    job.song.id = id;
    job.song.title = "bench";
    job.folder = folder;
    job.detailUrl = api + SongDetailPath(id);
    job.lyricsUrl = api + LyricPath(id);
    job.streamUrl = stream;
    job.minFreeBytes = 0;
    const double start = Now();
    const DownloadOutcome outcome = RunDownload(job, [](const DownloadProgress&) {});
    // Taken before the outcome is examined, so the checks and the clean-up below are not timed.
    ours.push_back(Now() - start);
    if (outcome.fault != DownloadFault::None) {
      std::fprintf(stderr, "download failed: %d\n", static_cast<int>(outcome.fault));
      return 1;
    }
    bytes = outcome.size;
    // Each round starts without the previous round's song in the folder.
    std::filesystem::remove(outcome.path);
    // Curl runs right after our download in each round, so a slow spell of the machine tends to
    // touch both sides.
    curls.push_back(TimeCurl(stream, folder + "/curl.out"));
  }
  std::filesystem::remove_all(folder);
  const double mine = Median(ours), peer = Median(curls);
  // MB here is 1048576 bytes. For 104857600 bytes, 0.5 s against curl's 0.4 s prints 100.0 MB, 200
  // and 250 MB/s, and ratio 1.25.
  std::printf("download of %.1f MB: sonabri %.3f s (%.0f MB/s), curl %.3f s (%.0f MB/s), ratio %.2f\n",
              bytes / 1048576.0, mine, bytes / 1048576.0 / mine, peer, bytes / 1048576.0 / peer, mine / peer);
  return 0;
}
