// Songs whose tags carry no gain are measured in the background, one at a
// time on a thread of the lowest priority: EBU R128 integrated loudness and
// true peak (libebur128) over GStreamer's decoding, stored in the catalog
// for the file as it is, so a changed file is measured again.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "library/catalog_store.h"

namespace library {

struct Loudness {
  double lufs = 0;  // integrated
  double peak = 0;  // true peak, linear
};

// Decodes the whole file; nothing when it cannot be decoded, holds no audio,
// or `cancel` was set meanwhile.
std::optional<Loudness> MeasureLoudness(const std::filesystem::path& path,
                                        const std::atomic<bool>* cancel = nullptr);

// The gain that brings `lufs` to the ReplayGain reference, -18 LUFS.
double ReplayGainOf(double lufs);

class LoudnessMeter {
 public:
  explicit LoudnessMeter(CatalogStore& store);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // After `delay`, so the service's first answers and a quick stop never
  // wait for GStreamer to load.
  void Start(std::chrono::milliseconds delay = {});
  // Something may need measuring (a rescan stored changes).
  void Wake();
  void Stop();
  // Songs measured so far, and whether none is left (for tests and the benchmark).
  int measured() const { return measured_; }
  bool idle() const { return idle_; }

 private:
  void Run(std::chrono::milliseconds delay);

  CatalogStore& store_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stopping_ = false;
  std::atomic<bool> cancel_ = false;  // the song being measured is given up
  std::atomic<int> measured_ = 0;
  std::atomic<bool> idle_ = false;
  std::thread thread_;
};

}  // namespace library
