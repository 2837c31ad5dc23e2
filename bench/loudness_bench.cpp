// The music service's background loudness measurement over a folder of
// untagged songs (default 1,000 of 20 s): songs measured a minute, the share
// of a core it takes, and the search latency (p50, p99) before and while it runs.
//   loudness_bench [songs] [seconds per song]
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "library/catalog_store.h"
#include "library/live_catalog.h"
#include "library/loudness_meter.h"
#include "library/scan.h"
#include "library/search.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Makes a folder of identical songs with sox and lame, indexes it, and measures searches twice:
// alone, and then beside a running LoudnessMeter. CPU time is read for one thread or for the whole
// process, depending on who, so the searcher's share can be taken off the process total to leave
// the meter's. The search loops end through a shared atomic flag, and their results are read after
// the loop has returned or its thread has been joined.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times are in microseconds and stay 0 when there were no searches.
struct Latency {
  double p50 = 0, p99 = 0;
  size_t count = 0;
};

// Takes a copy because it sorts. With 200 samples, p50 is element 100 and p99 element 198; the
// early return keeps an empty list from being indexed.
Latency Summarise(std::vector<double> us) {
  Latency latency;
  latency.count = us.size();
  if (us.empty()) return latency;
  std::sort(us.begin(), us.end());
  latency.p50 = us[us.size() / 2];
  latency.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  return latency;
}

// Searches one after another, as clients would send them, until told to stop.
std::vector<double> SearchUntil(library::LiveCatalog& catalog, const std::atomic<bool>& stop, double& cpu) {
  const char* queries[] = {"tone", "song 12", "album", "nothing here", "7"};
  std::vector<double> us;
  // Counts the calling thread alone, so both readings must be made on the thread that searches.
  const double cpuBefore = CpuSeconds(RUSAGE_THREAD);
  for (size_t i = 0; !stop; ++i) {
    const auto start = Clock::now();
    library::SearchResult result = library::SearchSongs(catalog, queries[i % 5], 12);
    // Taken before the pause, so the 5 ms are not part of the latency. The flag is checked between
    // searches, and one already running is finished and counted.
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (result.matchCount > 1u << 30) std::abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a client's pace, not a flood
  }
  cpu = CpuSeconds(RUSAGE_THREAD) - cpuBefore;
  return us;
}

}  // namespace

int main(int argc, char** argv) {
  const int songs = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  // The process id keeps runs at the same time apart. The source files and the database lie beside
  // the music folder, not in it, so the scan finds just the copies.
  const fs::path dir = fs::temp_directory_path() / ("sonabri-loudness-bench-" + std::to_string(getpid()));
  const fs::path music = dir / "music";
  fs::create_directories(music);
  const std::string one = (dir / "one.mp3").string();
  const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + dir.string() + "/one.wav' synth " +
                           std::to_string(seconds) + " pinknoise gain -12 && lame --quiet -b 128 '" +
                           dir.string() + "/one.wav' '" + one + "'";
  // The && in the command makes a failure of either tool end the run here.
  if (std::system(make.c_str()) != 0) return 1;
  for (int i = 0; i < songs; ++i) fs::copy_file(one, music / ("song " + std::to_string(i) + ".mp3"));

  library::WarningSink warn = [](const std::string&) {};
  std::shared_ptr<library::CatalogStore> store = library::CatalogStore::Open(dir / "catalog.sqlite", warn);
  std::string error;
  std::optional<library::FolderChanges> changes =
      library::ScanFolderChanges(music, warn, error, store->Files());
  // The songs must be stored before the live catalog and the meter are made from the store.
  if (!changes || !store->Apply(*changes, warn)) return 1;
  auto live = std::make_shared<library::LiveCatalog>(store);

  // Searches alone, for as long as a tenth of the run will take at least.
  std::atomic<bool> stop = false;
  double searchCpu = 0;
  // Ends the baseline after five seconds. With 5 ms pauses that is at most about 1,000 samples, so
  // p99 rests on the ten slowest.
  std::thread baseline([&] {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    stop = true;
  });
  const Latency alone = Summarise(SearchUntil(*live, stop, searchCpu));
  baseline.join();

  // Must be cleared before the second searcher starts, or its loop would end at once.
  stop = false;
  std::vector<double> during;
  std::thread searcher([&] { during = SearchUntil(*live, stop, searchCpu); });
  const double cpuBefore = CpuSeconds(RUSAGE_SELF);
  const auto start = Clock::now();
  library::LoudnessMeter meter(*store);
  meter.Start();
  while (meter.measured() < songs) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Progress is polled every 200 ms, so the time can run over by about that much, which weighs
  // more in short runs.
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  stop = true;
  searcher.join();
  // searchCpu is written when the searcher ends, so the join has to come first.
  const double meterCpu = CpuSeconds(RUSAGE_SELF) - cpuBefore - searchCpu;
  meter.Stop();
  const Latency busy = Summarise(during);

  std::printf("songs measured      %d of %d s each\n", songs, seconds);
  std::printf("wall                %.1f s\n", wall);
  std::printf("songs a minute      %.0f\n", songs * 60.0 / wall);
  // 60 CPU seconds in 120 s of wall time print as 50 %; work on several cores can exceed 100 %.
  std::printf("CPU share           %.0f %% of one core (%.1f CPU-s)\n", 100 * meterCpu / wall, meterCpu);
  std::printf("search alone        p50 %.0f us, p99 %.0f us (%zu searches)\n", alone.p50, alone.p99,
              alone.count);
  std::printf("search while busy   p50 %.0f us, p99 %.0f us (%zu searches)\n", busy.p50, busy.p99,
              busy.count);
  fs::remove_all(dir);
  return 0;
}
