// A heart toggle on the GUI thread with 10,000 hearts in the store: each
// toggle is one transaction on the real file (target: under 5 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "store/user_store.h"

namespace {

// The id gives the record its title, cover address and time, so calling this again with 5000
// rebuilds the very record the seeding loop stored.
StoredSong BenchSong(int64_t id) {
  StoredSong song;
  song.id = id;
  // Must equal the service that BM_ListTenThousandHearts asks for.
  song.service = "127.0.0.1:4917";
  song.title = "歌曲 " + std::to_string(id);
  song.artists = {"歌手"};
  song.album = "专辑";
  song.durationMs = 215000;
  song.coverUrl = "http://127.0.0.1:4917/cover?id=" + std::to_string(id);
  song.at = id;
  return song;
}

void BM_HeartToggleWithTenThousandHearts(benchmark::State& state) {
  char pattern[] = "/tmp/sonabri-store-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  UserStore store;
  OpenUserStore(store, dir + "/user.sqlite");
  // Seeding runs before the timed loop, so these 10,000 writes are not part of the result.
  for (int64_t id = 1; id <= 10000; ++id) SubmitStoreChange(store, {StoreChangeKind::Heart, BenchSong(id)});
  StoredSong song = BenchSong(5000);
  for (auto _ : state) {
    // The lookup is timed along with the write. Song 5000 starts out hearted, so the first pass
    // removes it, the second puts it back, and the table stays near its full size.
    const bool hearted = IsHearted(store, song.service, song.id);
    SubmitStoreChange(store, {hearted ? StoreChangeKind::Unheart : StoreChangeKind::Heart, song});
  }
  // With every write applied this reads 10000 after an even number of passes and 9999 after an odd
  // one.
  state.counters["hearts"] = static_cast<double>(HeartCount(store, song.service));
  CloseUserStore(store);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HeartToggleWithTenThousandHearts)->Unit(benchmark::kMillisecond);

// The page's query: every heart, newest first.
void BM_ListTenThousandHearts(benchmark::State& state) {
  char pattern[] = "/tmp/sonabri-store-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  UserStore store;
  OpenUserStore(store, dir + "/user.sqlite");
  for (int64_t id = 1; id <= 10000; ++id) SubmitStoreChange(store, {StoreChangeKind::Heart, BenchSong(id)});
  // DoNotOptimize keeps the compiler from dropping a result nobody reads.
  for (auto _ : state) benchmark::DoNotOptimize(HeartedSongs(store, "127.0.0.1:4917").size());
  CloseUserStore(store);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ListTenThousandHearts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
